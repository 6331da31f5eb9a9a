// A program unit for the window tests. Its routine does what ZV_PROBE asks and reports on standard
// output, one "key=value" line per fact:
//   end     ends at once
//   idle    waits until the runtime stops (the window is closed from outside)
//   queue   drives the window-thread queue, then ends
//   hidden  starts with a hidden screen and asks for the window from the program thread, then idles
//   track_position  waits until the cached window position reads (30, 40), then ends
//   critical  raises error 502, which shows its box and ends the process
//   first_frame  waits for the window's first buffer swap, reports the wall-clock time in ns, then ends
//   slow_period  one redraw a second; reports how long ten waiting queries took in ms, then ends
#include "libzv/display/gl_presentation.h"
#include "libzv/program_end.h"
#include "libzv/runtime_flags.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/src/threads/glut-main-thread.h"
#include "libzv/src/threads/glut_message.h"
#include "libzv/startup.h"
#include "tests/window/probe_support.h"

#include <GL/freeglut.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records its number in the order the window thread runs it.
struct numbered_message : glut_message {
    std::vector<int> *order;
    int number;
    numbered_message(std::vector<int> *order, int number, bool wait)
        : glut_message(wait), order(order), number(number) {}
    void execute() override { order->push_back(number); }
};

// Keeps the window thread busy until the program thread lets it go.
struct blocking_message : glut_message {
    completion *started, *release;
    blocking_message(completion *started, completion *release)
        : glut_message(false), started(started), release(release) {}
    void execute() override {
        completion_finish(started);
        completion_wait(release);
    }
};

void exercise_queue() {
    std::vector<int> order;
    for (int i = 0; i < 200; i++) libzv_queue_glut_message(new numbered_message(&order, i, false));
    {
        numbered_message last(&order, 200, true);
        libzv_queue_glut_message(&last);
        last.wait_for_response();
    }
    bool in_order = order.size() == 201;
    for (size_t i = 0; in_order && i < order.size(); i++) in_order = order[i] == int(i);
    probe_report("in_order", in_order);

    // While the window thread is busy, the cached position still answers (a wait would deadlock here).
    completion started, release;
    completion_init(&started);
    completion_init(&release);
    libzv_queue_glut_message(new blocking_message(&started, &release));
    completion_wait(&started);
    int x = libzv_glut_get(GLUT_WINDOW_X);
    completion_finish(&release);
    probe_report("cached_x_answered", 1);
    probe_report("window_x", x);

    char title[] = "Copied title";
    libzv_glut_set_window_title(title);
    memset(title, 'x', sizeof title - 1);
    probe_report("window_width", libzv_glut_get(GLUT_WINDOW_WIDTH)); // also waits until the title is set
    wait_for_go("title_seen");
}

// The window thread waits out a one-second redraw period between requests; queries must not wait with it.
void queries_during_a_slow_period() {
    sub__fps(1, 2);
    libzv_glut_get(GLUT_WINDOW_WIDTH); // the rate is seen from the next period on
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; i++) libzv_glut_get(GLUT_WINDOW_WIDTH);
    const auto took = std::chrono::steady_clock::now() - start;
    probe_report("queries_ms", std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
}

} // namespace

void set_dynamic_info() {
    if (probe_scenario("end") == "hidden") screen_hide_startup = 1;
}

void ZVMAIN(void *) {
    probe_report("lock_display_required", lock_display_required.load());
    std::string s = probe_scenario("end");
    if (s == "queue") {
        exercise_queue();
    } else if (s == "hidden") {
        probe_report("up_before", libzv_is_glut_up());
        libzv_start_glut_thread();
        probe_report("up_after", libzv_is_glut_up());
        wait_until_set(stop_program);
    } else if (s == "track_position") {
        while (libzv_glut_get(GLUT_WINDOW_X) != 30 || libzv_glut_get(GLUT_WINDOW_Y) != 40)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        probe_report("tracked", 1);
    } else if (s == "critical") {
        error(502);
        probe_report("survived_critical_error", 1);
    } else if (s == "first_frame") {
        while (frames_presented.load() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        auto now = std::chrono::system_clock::now().time_since_epoch();
        probe_report("first_frame_ns", std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    } else if (s == "slow_period") {
        queries_during_a_slow_period();
    } else if (s == "idle") {
        wait_until_set(stop_program);
    }
    end_program_now();
}
