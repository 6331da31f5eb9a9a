// Statement events and the program's end in a real window: the error box and its two answers, the
// division-by-zero box, END's prompt and key wait, and _EXIT holding back Alt+F4.
// gtest before Xlib: Xlib's None and Bool macros break gtest's templates.
#include <gtest/gtest.h>

#include "x11_helpers.h"

#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

struct EventsTest : ::testing::Test {
    Display *dpy = nullptr;
    child_process child;
    std::string seen;

    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display: run through tools/test, which starts Xvfb";
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr) << "cannot open display " << getenv("DISPLAY");
        XSetErrorHandler(ignore_x_errors);
    }
    void TearDown() override {
        if (child.pid > 0) wait_for_exit(child, 1); // kills a probe a failed test left running
        if (dpy) XCloseDisplay(dpy);
    }
    void start(const char *scenario) {
        const char *asan = getenv("ASAN_OPTIONS");
        child = spawn_program(EVENTS_PROBE,
                              {std::string("ZV_PROBE=") + scenario,
                               std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"});
        ASSERT_GT(child.pid, 0);
    }
    bool reported(const std::string &line) {
        pollfd p{child.out_fd, POLLIN, 0};
        char buffer[512];
        while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            ssize_t n = read(child.out_fd, buffer, sizeof buffer);
            if (n <= 0) break;
            seen.append(buffer, size_t(n));
        }
        return ("\n" + seen).find("\n" + line + "\n") != std::string::npos;
    }
    bool wait_for(const std::string &line) {
        return poll_until([&] { return reported(line); });
    }
    int finish() {
        int code = wait_for_exit(child, kTimeoutMs);
        reported("");
        seen += read_all(child.out_fd);
        read_all(child.err_fd);
        child = child_process{};
        return code;
    }
    // Answers a box with a key, as a user would: the box needs the focus.
    void answer(Window box, KeySym key) {
        ASSERT_TRUE(focus_window(dpy, box, kTimeoutMs));
        tap_key(dpy, key);
    }
};

const char *const kErrorBox = "Unhandled Error #258 - events_probe";

TEST_F(EventsTest, ErrorBoxYesGoesOnWithTheNextStatement) {
    start("error");
    Window box = find_window_by_name(dpy, kErrorBox, kTimeoutMs);
    ASSERT_NE(box, 0u) << "no box titled \"" << kErrorBox << "\"";
    EXPECT_NE(find_window_by_name(dpy, "Untitled", 0), 0u); // the program's window stays up meanwhile
    EXPECT_FALSE(reported("continued=1")) << "the program went on while the box was open";
    answer(box, XK_Return);
    EXPECT_EQ(finish(), 0);
    EXPECT_NE(seen.find("continued=1\npending=0\n"), std::string::npos) << seen;
}

TEST_F(EventsTest, ErrorBoxNoEndsTheProgramWithZero) {
    start("error");
    Window box = find_window_by_name(dpy, kErrorBox, kTimeoutMs);
    ASSERT_NE(box, 0u) << "no box titled \"" << kErrorBox << "\"";
    answer(box, XK_Escape);
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(seen.find("continued="), std::string::npos) << seen;
}

TEST_F(EventsTest, IntegerDivisionByZeroShowsItsBoxAndEndsWithZero) {
    start("divide");
    Window box = find_window_by_name(dpy, "Critical Error", kTimeoutMs);
    ASSERT_NE(box, 0u) << "no box titled \"Critical Error\"";
    press_return_in(dpy, box);
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(seen.find("quotient="), std::string::npos) << seen; // never returned into the division
}

TEST_F(EventsTest, EndPromptsOnTheLastRowAndAKeyEndsWithZero) {
    start("end");
    Window w = find_window_by_name(dpy, "Untitled", kTimeoutMs);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(wait_for_size(dpy, w, 640, 400, kTimeoutMs));
    XMoveWindow(dpy, w, 0, 0);
    XSync(dpy, False);
    ASSERT_TRUE(wait_for("ending=1"));
    // "Press any key to continue" in the 8 x 16 font on row 25 (pixel rows 384 to 399), nothing above.
    auto ink_in_rows = [&](int top, int bottom) {
        for (int y = top; y <= bottom; y++)
            for (int x = 0; x < 25 * 8; x++)
                if (window_pixel(dpy, w, x, y) != 0) return true;
        return false;
    };
    EXPECT_TRUE(poll_until([&] { return ink_in_rows(384, 399); })) << "no prompt on the last row";
    EXPECT_FALSE(ink_in_rows(368, 383));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(waitpid(child.pid, nullptr, WNOHANG), 0) << "END did not wait for a key";
    ASSERT_TRUE(focus_window(dpy, w, kTimeoutMs));
    tap_key(dpy, XK_space);
    EXPECT_EQ(finish(), 0);
}

// The last pass the probe reported, 0 before the first.
long long last_pass(const std::string &seen) {
    size_t at = seen.rfind("pass=");
    return at == std::string::npos ? 0 : atoll(seen.c_str() + at + 5);
}

// Pause holds the program at its next statement boundary; the next key lets it go on.
TEST_F(EventsTest, PauseHoldsTheProgramAtItsStatementBoundaryUntilAKey) {
    start("compute");
    Window w = find_window_by_name(dpy, "Untitled", kTimeoutMs);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(wait_for("pass=10"));
    ASSERT_TRUE(focus_window(dpy, w, kTimeoutMs));
    tap_key(dpy, XK_Pause);
    // Held once the count stops: two readings 150 ms apart agree (the program reports every ~20 ms).
    long long paused_at = -1;
    ASSERT_TRUE(poll_until([&] {
        reported("");
        const long long before = last_pass(seen);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        reported("");
        paused_at = last_pass(seen);
        return paused_at == before;
    })) << "Pause did not hold the program";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    reported("");
    EXPECT_EQ(last_pass(seen), paused_at) << "the program ran on while paused";
    tap_key(dpy, XK_x);
    EXPECT_TRUE(poll_until([&] {
        reported("");
        return last_pass(seen) > paused_at;
    })) << "the key after Pause did not let the program go on";
    send_delete_window(dpy, w);
    EXPECT_EQ(finish(), 0);
}

// Break while the program computes: the shutdown stops it at its next statement boundary, where it
// parks, and the process ends with 0 through the window thread.
TEST_F(EventsTest, BreakWhileComputingEndsAtTheNextStatementWithZero) {
    start("compute");
    Window w = find_window_by_name(dpy, "Untitled", kTimeoutMs);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(wait_for("pass=10"));
    ASSERT_TRUE(focus_window(dpy, w, kTimeoutMs));
    fake_key(dpy, XK_Control_L, true);
    tap_key(dpy, XK_Pause); // Ctrl+Pause is Break
    fake_key(dpy, XK_Control_L, false);
    EXPECT_EQ(finish(), 0);
}

TEST_F(EventsTest, ExitHoldsAltF4BackAndReportsIt) {
    start("exit");
    Window w = find_window_by_name(dpy, "Untitled", kTimeoutMs);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(wait_for("blocked=1"));
    ASSERT_TRUE(focus_window(dpy, w, kTimeoutMs));
    fake_key(dpy, XK_Alt_L, true);
    tap_key(dpy, XK_F4);
    fake_key(dpy, XK_Alt_L, false);
    EXPECT_EQ(finish(), 0);
    EXPECT_NE(seen.find("exit_value=1\n"), std::string::npos)
        << "Alt+F4 was not held for the program: " << seen;
}

} // namespace
