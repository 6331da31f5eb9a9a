// A program unit for the window-state tests. Its routine does what ZV_PROBE asks and reports on standard
// output, one "key=value" line per fact. The test paces it through files: before each step the routine
// waits until the file ZV_GO_DIR/<step> exists (at most 15 s).
//   title        sets the title, then idles until the window is closed
//   early_title  starts hidden, sets the title, then shows the window (created with that title)
//   focus        reports func__hasfocus once focused ("focused") and once focus went elsewhere ("other")
//   fullscreen   goes full screen and back, reporting the window size in each mode
//   screen       desktop size; moves, centres, hides and shows the window; waits to be minimised
//   drop         accepts dropped files and reads the first drop that arrives, name by name
//   frame        after each of "frame1" to "frame3" (the test has put the window in a frame of its own),
//                reports the window position, border width and header height as the program reads them;
//                after "moved" (the test has moved that frame), the position once the cached one changed
#include "libzv/display/gl_presentation.h"
#include "libzv/display/window_state.h"
#include "libzv/program_end.h"
#include "libzv/runtime_flags.h"
#include "libzv/src/strings/zvs.h"
#include "libzv/src/threads/glut-main-thread.h"
#include "libzv/src/threads/glut_message.h"
#include "libzv/startup.h"
#include "tests/window/probe_support.h"

#include <GL/freeglut.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace {

void report_text(const char *key, const zvs *s) {
    printf("%s=%.*s\n", key, int(s->length), reinterpret_cast<const char *>(s->chars));
    fflush(stdout);
}

// Polls until done() holds, at most timeout_ms; returns whether it did.
bool poll_until(const std::function<bool()> &done, int timeout_ms = 10000) {
    for (int waited = 0; waited < timeout_ms; waited += 5) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

int window_width() {
    return libzv_glut_get(GLUT_WINDOW_WIDTH);
}
int window_height() {
    return libzv_glut_get(GLUT_WINDOW_HEIGHT);
}

void focus() {
    wait_for_go("focused");
    probe_report("focused", poll_until([] { return func__hasfocus() == -1; }) ? func__hasfocus() : 1);
    wait_for_go("other");
    probe_report("other", poll_until([] { return func__hasfocus() == 0; }) ? func__hasfocus() : 1);
}

void fullscreen() {
    const int sw = func_screenwidth(), sh = func_screenheight();
    wait_for_go("start");
    sub__fullscreen(0, 0);
    probe_report("requested", func__fullscreen());
    poll_until([&] { return full_screen.load() == 1 && window_width() == sw && window_height() == sh; });
    probe_report("full_width", window_width());
    probe_report("full_height", window_height());
    wait_for_go("back");
    sub__fullscreen(1, 0);
    poll_until([] { return full_screen.load() == 0 && window_width() == 640 && window_height() == 400; });
    probe_report("mode", func__fullscreen());
    probe_report("window_width", window_width());
    probe_report("window_height", window_height());
}

void screen() {
    probe_report("desktop_width", func_screenwidth());
    probe_report("desktop_height", func_screenheight());
    probe_report("exists", func_windowexists());
    probe_report("handle", func__handle());
    sub__screenmove(33, 44, 2);
    wait_for_go("moved");
    sub__screenmove(0, 0, 1);
    wait_for_go("centred");
    sub__screenhide();
    probe_report("hidden", func__screenhide());
    wait_for_go("unmapped");
    sub__screenshow();
    probe_report("shown", func__screenhide());
    probe_report("iconic_before", func_screenicon());
    wait_for_go("minimised");
    poll_until([] { return func_screenicon() == -1; });
    probe_report("iconic", func_screenicon());
}

void drop() {
    sub__filedrop(1);
    probe_report("filedrop", func__filedrop());
    poll_until([] { return func__totaldroppedfiles() > 0; }, 30000);
    probe_report("total", func__totaldroppedfiles());
    for (int i = 0; i < 10 && func__totaldroppedfiles() > 0; i++)
        report_text("name", func__droppedfile(0, 0));
    report_text("after", func__droppedfile(0, 0));
    probe_report("total_after", func__totaldroppedfiles());
}

// freeglut reports no change of the window's frame; the cached values must follow it all the same.
void frame_values() {
    for (int round = 1; round <= 3; round++) {
        const std::string n = std::to_string(round);
        wait_for_go(("frame" + n).c_str());
        // A waiting query comes back only after an idle callback that began after it was sent.
        libzv_glut_get(GLUT_WINDOW_WIDTH);
        probe_report(("x" + n).c_str(), libzv_glut_get(GLUT_WINDOW_X));
        probe_report(("y" + n).c_str(), libzv_glut_get(GLUT_WINDOW_Y));
        probe_report(("border" + n).c_str(), libzv_glut_get(GLUT_WINDOW_BORDER_WIDTH));
        probe_report(("header" + n).c_str(), libzv_glut_get(GLUT_WINDOW_HEADER_HEIGHT));
        probe_report(("read" + n).c_str(), 1);
    }
    // Then the frame moves: nothing is asked of the window thread, the cached position still follows.
    const int x = libzv_glut_get(GLUT_WINDOW_X), y = libzv_glut_get(GLUT_WINDOW_Y);
    wait_for_go("moved");
    for (int i = 0; i < 5000; i++) {
        if (libzv_glut_get(GLUT_WINDOW_X) != x || libzv_glut_get(GLUT_WINDOW_Y) != y) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    probe_report("moved_x", libzv_glut_get(GLUT_WINDOW_X));
    probe_report("moved_y", libzv_glut_get(GLUT_WINDOW_Y));
}

} // namespace

void set_dynamic_info() {
    if (probe_scenario() == "early_title") screen_hide_startup = 1;
}

void ZVMAIN(void *) {
    std::string s = probe_scenario();
    if (s == "title") {
        sub__title(zvs_new_txt("Window state probe"));
        probe_report("title_set", 1);
        wait_until_set(stop_program);
    } else if (s == "early_title") {
        sub__title(zvs_new_txt("Titled before the window"));
        probe_report("exists_before", func_windowexists());
        sub__screenshow();
        probe_report("exists_after", func_windowexists());
        wait_until_set(stop_program);
    } else if (s == "focus") {
        focus();
    } else if (s == "fullscreen") {
        fullscreen();
    } else if (s == "screen") {
        screen();
    } else if (s == "drop") {
        drop();
    } else if (s == "frame") {
        frame_values();
    }
    end_program_now();
}
