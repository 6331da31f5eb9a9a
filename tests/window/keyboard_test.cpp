// Keys through a real window: keys sent through XTEST to the focused probe window end its key wait (or
// not), land in the BIOS buffer (or not), close the program, and the lock keys follow the keyboard both
// ways. The Xvfb is shared by every window test, so each test leaves the locks and modifiers as it found
// them (all off).
// gtest before Xlib: Xlib's None and Bool macros break gtest's templates.
#include <gtest/gtest.h>

#include "x11_helpers.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

void pause_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

struct KeyboardTest : ::testing::Test {
    Display *dpy = nullptr;
    std::string go_dir;
    child_process child;
    std::string seen; // what the probe reported so far
    Window window = 0;

    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display: run through tools/test, which starts Xvfb";
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr) << "cannot open display " << getenv("DISPLAY");
        XSetErrorHandler(ignore_x_errors);
        char dir[] = "/tmp/zv-keyboard-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        go_dir = dir;
        restore_keyboard();
    }
    void TearDown() override {
        if (child.pid > 0) wait_for_exit(child, 1); // kills a probe a failed test left running
        if (!go_dir.empty()) std::system(("rm -rf '" + go_dir + "'").c_str());
        if (dpy) {
            restore_keyboard();
            XCloseDisplay(dpy);
        }
    }
    // Modifiers up, every lock off, as the other window tests expect the keyboard.
    void restore_keyboard() {
        for (KeySym k : {XK_Shift_L, XK_Shift_R, XK_Control_L, XK_Alt_L}) fake_key(dpy, k, false);
        set_modifier_locked(dpy, lock_modifier(dpy, XK_Caps_Lock) | lock_modifier(dpy, XK_Num_Lock), false);
        set_indicator(dpy, "Scroll Lock", false);
    }
    // Starts the probe and gives its window the focus.
    void start(const char *scenario) {
        const char *asan = getenv("ASAN_OPTIONS");
        child = spawn_program(KEYBOARD_PROBE,
                              {std::string("ZV_PROBE=") + scenario, "ZV_GO_DIR=" + go_dir,
                               std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"});
        ASSERT_GT(child.pid, 0);
        window = find_window_by_name(dpy, "Untitled", kTimeoutMs);
        ASSERT_NE(window, 0u) << "the probe's window did not appear";
        ASSERT_TRUE(focus_window(dpy, window, kTimeoutMs));
    }
    void go(const char *step) { std::ofstream(go_dir + "/" + step) << "go\n"; }
    void read_reports() {
        pollfd p{child.out_fd, POLLIN, 0};
        char buffer[512];
        while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            ssize_t n = read(child.out_fd, buffer, sizeof buffer);
            if (n <= 0) break;
            seen.append(buffer, size_t(n));
        }
    }
    bool reported(const std::string &line) {
        read_reports();
        return ("\n" + seen).find("\n" + line + "\n") != std::string::npos;
    }
    // Waits until the probe reports this exact line.
    bool wait_for(const std::string &line, int timeout_ms = kTimeoutMs) {
        return poll_until([&] { return reported(line); }, timeout_ms);
    }
    // The value of the first report of key after the report after_line, or "?" when there is none.
    std::string value_after(const std::string &after_line, const std::string &key) {
        read_reports();
        std::string text = "\n" + seen;
        size_t at = text.find("\n" + after_line + "\n");
        if (at == std::string::npos) return "?";
        size_t k = text.find("\n" + key + "=", at + 1);
        if (k == std::string::npos) return "?";
        size_t start = k + key.size() + 2, end = text.find('\n', start);
        return end == std::string::npos ? "?" : text.substr(start, end - start);
    }
    // Every key the probe read from the BIOS buffer so far, as hex bytes.
    std::string all_keys_read() {
        read_reports();
        std::string keys, text = "\n" + seen;
        for (size_t k = text.find("\ninkey="); k != std::string::npos; k = text.find("\ninkey=", k + 1)) {
            size_t end = text.find('\n', k + 7);
            if (end != std::string::npos) keys += text.substr(k + 7, end - k - 7);
        }
        return keys;
    }
    // Waits for the probe to end and returns its exit code.
    int finish() {
        int code = wait_for_exit(child, kTimeoutMs);
        read_reports();
        seen += read_all(child.out_fd);
        read_all(child.err_fd);
        child = child_process{};
        return code;
    }
    // Closes the probe's window as a window manager would; the window library ends the process.
    int close_window() {
        send_delete_window(dpy, window);
        return finish();
    }
    // A key event the X server did not make, sent to the probe's window alone (its creator, freeglut).
    void send_synthetic_key(KeySym sym, bool press) {
        XEvent ev{};
        ev.xkey.type = press ? KeyPress : KeyRelease;
        ev.xkey.display = dpy;
        ev.xkey.window = window;
        ev.xkey.root = DefaultRootWindow(dpy);
        ev.xkey.time = CurrentTime;
        ev.xkey.same_screen = True;
        ev.xkey.keycode = XKeysymToKeycode(dpy, sym);
        XSendEvent(dpy, window, False, NoEventMask, &ev);
        XSync(dpy, False);
    }
};

TEST_F(KeyboardTest, KeyEndsTheWaitAndStaysInTheBuffer) {
    start("sleep");
    ASSERT_TRUE(wait_for("waiting=1"));
    tap_key(dpy, XK_x);
    ASSERT_TRUE(wait_for("woke=1"));
    EXPECT_EQ(value_after("woke=1", "inkey"), "78") << "zvs_inkey after the wait must still read \"x\"";
    EXPECT_EQ(close_window(), 0);
}

TEST_F(KeyboardTest, ShiftAloneEndsTheWaitButEntersNothing) {
    start("sleep");
    ASSERT_TRUE(wait_for("waiting=1"));
    tap_key(dpy, XK_Shift_L);
    ASSERT_TRUE(wait_for("woke=1"));
    EXPECT_EQ(value_after("woke=1", "inkey"), "");
    EXPECT_EQ(close_window(), 0);
}

TEST_F(KeyboardTest, ScrollLockDoesNotEndTheWaitButTurnsItsToggle) {
    start("sleep");
    ASSERT_TRUE(wait_for("waiting=1"));
    tap_key(dpy, XK_Scroll_Lock);
    // The layer keeps the toggle and shows it on the keyboard's indicator.
    EXPECT_TRUE(poll_until([&] { return indicator_lit(dpy, "Scroll Lock"); }, 5000));
    tap_key(dpy, XK_Scroll_Lock);
    EXPECT_TRUE(poll_until([&] { return !indicator_lit(dpy, "Scroll Lock"); }, 5000));
    pause_ms(300); // several lock syncs of the display loop
    EXPECT_FALSE(reported("woke=1")) << "Scroll Lock ended the key wait";
    tap_key(dpy, XK_x);
    ASSERT_TRUE(wait_for("woke=1"));
    EXPECT_EQ(value_after("woke=1", "inkey"), "78");
    EXPECT_EQ(close_window(), 0);
}

// Pause holds the program at its next statement boundary until a key; that key resumes it and goes no
// further. Whether the wait returns on Pause itself depends on where the program stands, so only the
// buffer is checked: the resuming 'y' is never read, the 'z' after it is.
TEST_F(KeyboardTest, KeyAfterPauseResumesAndGoesNowhere) {
    start("sleep");
    ASSERT_TRUE(wait_for("waiting=1"));
    tap_key(dpy, XK_Pause);
    pause_ms(200);
    tap_key(dpy, XK_y);
    pause_ms(200);
    tap_key(dpy, XK_z);
    ASSERT_TRUE(poll_until([&] { return all_keys_read().find("7a") != std::string::npos; })) << seen;
    EXPECT_EQ(all_keys_read(), "7a") << "the key that ended the pause was buffered";
    EXPECT_EQ(close_window(), 0);
}

struct CloseCombination {
    const char *name;
    KeySym modifier, key;
};

TEST_F(KeyboardTest, CloseCombinationsEndTheProcessWithCodeZero) {
    const CloseCombination cases[] = {
        {"Alt+F4", XK_Alt_L, XK_F4},
        {"Ctrl+Break", XK_Control_L, XK_Pause},
        {"Ctrl+Scroll Lock", XK_Control_L, XK_Scroll_Lock},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        start("sleep");
        ASSERT_TRUE(wait_for("waiting=1"));
        fake_key(dpy, c.modifier, true);
        tap_key(dpy, c.key);
        fake_key(dpy, c.modifier, false);
        EXPECT_EQ(finish(), 0);
        EXPECT_FALSE(indicator_lit(dpy, "Scroll Lock")) << "a close request turned the toggle";
    }
}

// freeglut delivers keys sent to the window itself even while another window has the focus; of those,
// only the release of a key held gets through.
TEST_F(KeyboardTest, WithoutFocusOnlyReleasesOfHeldKeysGetThrough) {
    start("keyhit");
    ASSERT_TRUE(wait_for("listening=1"));
    fake_key(dpy, XK_Shift_L, true);
    ASSERT_TRUE(wait_for("hit=100304"));
    Window other = create_plain_window(dpy, 900, 0, 100, 100);
    ASSERT_TRUE(focus_window(dpy, other, kTimeoutMs));
    send_synthetic_key(XK_F1, true);
    send_synthetic_key(XK_F1, false);
    send_synthetic_key(XK_Shift_L, false);
    EXPECT_TRUE(wait_for("hit=-100304"));
    fake_key(dpy, XK_Shift_L, false); // the server's own Shift, released in the other window
    pause_ms(100);
    EXPECT_FALSE(reported("hit=15104")) << "F1 came through without the focus";
    EXPECT_FALSE(reported("hit=-15104"));
    XDestroyWindow(dpy, other);
    XSync(dpy, False);
    EXPECT_EQ(close_window(), 0);
}

TEST_F(KeyboardTest, CapsLockTurnedOnOutsideIsSeenAndHeld) {
    start("locks");
    ASSERT_TRUE(wait_for("caps_before=0"));
    unsigned caps = lock_modifier(dpy, XK_Caps_Lock);
    set_modifier_locked(dpy, caps, true);
    go("caps_on");
    ASSERT_TRUE(wait_for("caps=-1")) << seen;
    EXPECT_TRUE(wait_for("caps_held=-1")) << "the display loop's lock sync did not press Caps Lock";
    set_modifier_locked(dpy, caps, false);
    go("caps_off");
    ASSERT_TRUE(wait_for("caps_off=0")) << seen;
    EXPECT_TRUE(wait_for("caps_held_off=0"));
    EXPECT_EQ(finish(), 0);
}

TEST_F(KeyboardTest, LockStatementsReachTheKeyboard) {
    start("set_locks");
    unsigned num = lock_modifier(dpy, XK_Num_Lock);
    ASSERT_NE(num, 0u);
    ASSERT_TRUE(wait_for("num=-1")) << seen;
    EXPECT_TRUE(modifier_locked(dpy, num)) << "Num Lock is not on as the X server sees it";
    EXPECT_TRUE(wait_for("scroll=-1"));
    EXPECT_TRUE(indicator_lit(dpy, "Scroll Lock"));
    go("off");
    ASSERT_TRUE(wait_for("num_off=0")) << seen;
    EXPECT_FALSE(modifier_locked(dpy, num));
    EXPECT_TRUE(wait_for("scroll_off=0"));
    EXPECT_FALSE(indicator_lit(dpy, "Scroll Lock"));
    EXPECT_EQ(finish(), 0);
}

} // namespace
