// The runtime in a real freeglut window: run by tools/test under its own Xvfb. Each test starts the probe
// program (a program unit of the tests' own) and watches its window from this process.
// gtest before Xlib: Xlib's None and Bool macros break gtest's templates.
#include <gtest/gtest.h>

#include "libzv/platform/platform.h"
#include "probe_pacing.h"
#include "x11_helpers.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>

namespace {

// The probe's leaks are not checked: Mesa's software driver is unloaded before the leak check runs at
// exit, so its window buffers show up as leaks from an unknown module that no suppression can name.
// The runtime's own allocations are leak-checked in the unit tests.
child_process spawn_probe(std::vector<std::string> env) {
    const char *asan = getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
    return spawn_program(WINDOW_PROBE, env);
}

struct WindowTest : ::testing::Test {
    Display *dpy = nullptr;
    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display: run through tools/test, which starts Xvfb";
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr) << "cannot open display " << getenv("DISPLAY");
        XSetErrorHandler(ignore_x_errors);
    }
    void TearDown() override {
        if (dpy) XCloseDisplay(dpy);
    }
    child_process probe(const char *scenario) { return spawn_probe({std::string("ZV_PROBE=") + scenario}); }
};

TEST_F(WindowTest, ProgramThatEndsExitsWithZeroThroughTheWindowThread) {
    child_process c = probe("end");
    EXPECT_EQ(wait_for_exit(c, kTimeoutMs), 0);
    // The routine saw the display hand-shake already required: it was set before its thread started.
    EXPECT_EQ(read_all(c.out_fd), "lock_display_required=1\n");
    EXPECT_EQ(read_all(c.err_fd), "");
}

TEST_F(WindowTest, WindowIsUntitled640x400AndBlackAndClosesLikeAWindowManagerAsks) {
    child_process c = probe("idle");
    Window w = find_window_by_name(dpy, "Untitled", kTimeoutMs);
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(wait_for_size(dpy, w, 640, 400, kTimeoutMs));
    // Without a window manager the window sits at (-1, -1); bring it fully on screen to read it.
    XMoveWindow(dpy, w, 0, 0);
    XSync(dpy, False);
    EXPECT_EQ(window_pixel(dpy, w, 5, 5), 0x000000u);
    EXPECT_EQ(window_pixel(dpy, w, 639, 399), 0x000000u);
    send_delete_window(dpy, w);
    EXPECT_EQ(wait_for_exit(c, kTimeoutMs), 0);
    read_all(c.out_fd);
    read_all(c.err_fd);
}

TEST_F(WindowTest, QueueRunsInOrderAnswersFromCacheAndCopiesTitles) {
    go_directory go;
    ASSERT_TRUE(go.create());
    child_process c = spawn_probe({"ZV_PROBE=queue", go.env()});
    Window w = find_window_by_name(dpy, "Copied title", kTimeoutMs);
    EXPECT_NE(w, 0u) << "the title set from the program thread did not arrive intact";
    go.go("title_seen"); // the probe ends only now, so the titled window cannot come and go unseen
    EXPECT_EQ(wait_for_exit(c, kTimeoutMs), 0);
    std::string out = read_all(c.out_fd);
    EXPECT_NE(out.find("in_order=1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("cached_x_answered=1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("window_x=-1\n"), std::string::npos) << out; // no window manager: placed at -1
    EXPECT_NE(out.find("window_width=640\n"), std::string::npos) << out;
    read_all(c.err_fd);
}

// Between redraw requests the window thread waits; a request from the program thread ends that wait.
// Ten queries at one redraw a second would take some nine seconds if each waited for the next period.
TEST_F(WindowTest, QueriesAreAnsweredWithoutWaitingForTheNextRedraw) {
    child_process c = probe("slow_period");
    EXPECT_EQ(wait_for_exit(c, kTimeoutMs), 0);
    const std::string out = read_all(c.out_fd);
    const size_t at = out.find("queries_ms=");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_LT(std::stol(out.substr(at + 11)), 1000) << out;
    read_all(c.err_fd);
}

TEST_F(WindowTest, CachedPositionFollowsAMoveFromOutside) {
    child_process c = probe("track_position");
    Window w = find_window_by_name(dpy, "Untitled", kTimeoutMs);
    ASSERT_NE(w, 0u);
    XMoveWindow(dpy, w, 30, 40);
    XSync(dpy, False);
    EXPECT_EQ(wait_for_exit(c, kTimeoutMs), 0) << "the program never saw the window at (30, 40)";
    EXPECT_NE(read_all(c.out_fd).find("tracked=1\n"), std::string::npos);
    read_all(c.err_fd);
}

TEST_F(WindowTest, HiddenScreenCreatesTheWindowWhenTheProgramAsks) {
    child_process c = probe("hidden");
    Window w = find_window_by_name(dpy, "Untitled", kTimeoutMs);
    ASSERT_NE(w, 0u);
    send_delete_window(dpy, w);
    EXPECT_EQ(wait_for_exit(c, kTimeoutMs), 0);
    std::string out = read_all(c.out_fd);
    EXPECT_NE(out.find("up_before=0\nup_after=1\n"), std::string::npos) << out;
    read_all(c.err_fd);
}

TEST_F(WindowTest, CriticalErrorOnTheProgramThreadShowsItsBoxAndEndsWithZero) {
    child_process c = probe("critical");
    Window box = find_window_by_name(dpy, "Critical Error #2", kTimeoutMs);
    ASSERT_NE(box, 0u) << "no box titled \"Critical Error #2\"";
    EXPECT_NE(find_window_by_name(dpy, "Untitled", 0), 0u); // the program's window is still up
    press_return_in(dpy, box);
    EXPECT_EQ(wait_for_exit(c, kTimeoutMs), 0);
    EXPECT_EQ(read_all(c.out_fd), "lock_display_required=1\n"); // nothing ran after the error
    read_all(c.err_fd);
}

TEST(WindowWithoutDisplay, EndsWithCodeOneAndSaysWhy) {
    child_process c = spawn_probe({"DISPLAY=:4711", "ZV_PROBE=idle"});
    EXPECT_EQ(wait_for_exit(c, kTimeoutMs), 1);
    std::string err = read_all(c.err_fd);
    EXPECT_NE(err.find("failed to open display"), std::string::npos) << err;
    EXPECT_EQ(read_all(c.out_fd), ""); // the program never started
}

TEST_F(WindowTest, KeyStateFollowsTheServer) {
    unsigned caps = LockMask;
    unsigned num = XkbKeysymToModifiers(dpy, XK_Num_Lock);
    struct {
        unsigned locked;
        bool caps_on, num_on;
    } cases[] = {{caps, true, false}, {num, false, true}, {caps | num, true, true}, {0, false, false}};
    for (auto &k : cases) {
        XkbLockModifiers(dpy, XkbUseCoreKbd, caps | num, k.locked);
        XSync(dpy, False);
        platform_key_state s = platform_read_key_state();
        EXPECT_EQ(s.caps_lock_on, k.caps_on) << "locked " << k.locked;
        EXPECT_EQ(s.num_lock_on, k.num_on) << "locked " << k.locked;
    }

    KeyCode shift_r = XKeysymToKeycode(dpy, XK_Shift_R);
    XTestFakeKeyEvent(dpy, shift_r, True, CurrentTime);
    XSync(dpy, False);
    platform_key_state held = platform_read_key_state();
    XTestFakeKeyEvent(dpy, shift_r, False, CurrentTime);
    XSync(dpy, False);
    platform_key_state released = platform_read_key_state();
    EXPECT_TRUE(held.right_shift_down);
    EXPECT_FALSE(held.left_shift_down);
    EXPECT_FALSE(released.right_shift_down);

    bool before = platform_read_key_state().scroll_lock_on;
    platform_scroll_lock_flip();
    EXPECT_NE(platform_read_key_state().scroll_lock_on, before);
    platform_scroll_lock_flip();
}

} // namespace
