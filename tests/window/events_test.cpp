// Statement events and the program's end in a real window: the error box and its two answers, the
// division-by-zero box whatever thread traps, the window closed while a box is open, number text after a
// box, END's prompt and key wait, and _EXIT holding back Alt+F4.
// gtest before Xlib: Xlib's None and Bool macros break gtest's templates.
#include <gtest/gtest.h>

#include "x11_helpers.h"

#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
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
    void start(const char *scenario, std::vector<std::string> env = {}) {
        const char *asan = getenv("ASAN_OPTIONS");
        env.push_back(std::string("ZV_PROBE=") + scenario);
        env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
        // ThreadSanitizer sleeps a second at exit by default, longer than an exit here may take.
        const char *tsan = getenv("TSAN_OPTIONS");
        env.push_back(std::string("TSAN_OPTIONS=") + (tsan ? tsan : "") + ":atexit_sleep_ms=0");
        child = spawn_program(EVENTS_PROBE, env);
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
    int finish() { return finish_within(kTimeoutMs); }
    // The exit code, or -1 when the probe was still running after timeout_ms (it is then killed).
    int finish_within(int timeout_ms) {
        int code = wait_for_exit(child, timeout_ms);
        reported("");
        seen += read_all(child.out_fd);
        errors = read_all(child.err_fd);
        child = child_process{};
        return code;
    }
    // The number the probe last reported for key, 0 before it did.
    long long last_value(const std::string &key) {
        reported("");
        size_t at = ("\n" + seen).rfind("\n" + key + "=");
        return at == std::string::npos ? 0 : atoll(seen.c_str() + at + key.size() + 1);
    }
    std::string errors; // the finished probe's standard error
    // Answers a box with a key, as a user would: the box needs the focus.
    void answer(Window box, KeySym key) {
        ASSERT_TRUE(focus_window(dpy, box, kTimeoutMs));
        tap_key(dpy, key);
    }
};

const char *const kErrorBox = "Unhandled Error #258 - events_probe";

// The thread of the process whose name (as the runtime names its threads) is name; 0 when none is.
pid_t thread_named(pid_t pid, const std::string &name) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (!dir) return 0;
    pid_t found = 0;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::string comm;
        std::getline(std::ifstream(tasks + "/" + entry->d_name + "/comm"), comm);
        if (comm == name) found = pid_t(atoi(entry->d_name));
    }
    closedir(dir);
    return found;
}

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

// A SIGFPE on any of the runtime's threads, sent as kill or a fault inside a library would, shows the
// division box and ends the process with 0: also when the thread is the window thread (which then can
// run no exit) or the thread that reports divisions.
TEST_F(EventsTest, DivisionTrapOnAnyThreadShowsItsBoxAndEndsWithZero) {
    const char *const threads[] = {"window", "display loop", "program", "division report"};
    for (const std::string thread : threads) {
        SCOPED_TRACE(thread);
        start("wait", {"ZORVIK_LOG_HANDLERS=console"});
        ASSERT_TRUE(poll_until([&] { return last_value("program_thread") > 0; }));
        ASSERT_NE(find_window_by_name(dpy, "Untitled", kTimeoutMs), 0u);
        pid_t target = 0;
        ASSERT_TRUE(poll_until([&] {
            if (thread == "window")
                target = child.pid;
            else if (thread == "program")
                target = pid_t(last_value("program_thread"));
            else
                target = thread_named(child.pid, thread);
            return target > 0;
        })) << "no thread named "
            << thread;
        ASSERT_EQ(syscall(SYS_tgkill, child.pid, target, SIGFPE), 0);
        Window box = find_window_by_name(dpy, "Critical Error", kTimeoutMs);
        ASSERT_NE(box, 0u) << "no box titled \"Critical Error\"";
        answer(box, XK_Return);
        EXPECT_EQ(finish(), 0);
        EXPECT_NE(errors.find("Zorvik Error 11 reported"), std::string::npos) << errors;
        seen.clear();
        if (HasFatalFailure()) return;
    }
}

// Closing the window while a box is open ends the process at once, and the box goes with it.
TEST_F(EventsTest, ClosingTheWindowWhileABoxIsOpenEndsTheProcessAndTheBox) {
    struct box_case {
        const char *scenario, *title;
    } cases[] = {{"error", kErrorBox}, {"divide", "Critical Error"}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.scenario);
        start(c.scenario);
        Window box = find_window_by_name(dpy, c.title, kTimeoutMs);
        ASSERT_NE(box, 0u) << "no box titled \"" << c.title << "\"";
        Window w = find_window_by_name(dpy, "Untitled", 0);
        ASSERT_NE(w, 0u);
        send_delete_window(dpy, w);
        EXPECT_EQ(finish_within(1000), 0) << "the process did not end within a second, or failed: " << errors;
        EXPECT_EQ(find_window_by_name(dpy, c.title, 0), 0u) << "the box outlived the process";
        EXPECT_EQ(find_window_by_name(dpy, "Untitled", 0), 0u);
        seen.clear();
        if (HasFatalFailure()) return;
    }
}

// A box leaves the process's locale alone: the runtime's number text keeps its decimal point under a
// locale whose numbers have a decimal comma.
TEST_F(EventsTest, NumberTextAfterABoxKeepsItsDecimalPoint) {
    char dir[] = "/tmp/events-locale-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string make =
        std::string("localedef -i de_DE -f UTF-8 ") + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
        std::system((std::string("rm -rf ") + dir).c_str());
        GTEST_SKIP() << "localedef could not make de_DE.UTF-8 (Debian package locales)";
    }
    start("numbers", {std::string("LOCPATH=") + dir, "LC_ALL=de_DE.UTF-8"});
    Window box = find_window_by_name(dpy, "Numbers", kTimeoutMs);
    EXPECT_NE(box, 0u) << "no box titled \"Numbers\"";
    if (box) answer(box, XK_Return);
    EXPECT_EQ(finish(), 0);
    EXPECT_NE(seen.find("number= 1.5 1234.5\n"), std::string::npos) << seen;
    std::system((std::string("rm -rf ") + dir).c_str());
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
