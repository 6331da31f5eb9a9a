// What the window tests need from outside the runtime: running a program and watching its window on
// the X display the test script started.
#pragma once

#include "tests/support/test_paths.h"

#include <X11/Xlib.h>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// How long a window test waits for what it expects: a window, a size, an exit.
constexpr int kTimeoutMs = 20000;

struct child_process {
    pid_t pid = -1;
    int out_fd = -1; // the child's standard output
    int err_fd = -1; // the child's standard error
};

// Starts program with the environment of the test plus extra "NAME=value" entries.
child_process spawn_program(const std::string &program, const std::vector<std::string> &extra_env);
// Waits up to timeout_ms for the child to end; returns its exit code, 128 + signal, or -1 on time-out
// (the child is then killed).
int wait_for_exit(child_process &c, int timeout_ms);
// Everything the child wrote to the stream until it closed it.
std::string read_all(int fd);
// Appends what the child writes to its standard output to seen until a line there begins with key
// (its "key=value" report); false when none came within timeout_ms. The stream stays open.
bool wait_for_report(child_process &c, std::string &seen, const std::string &key, int timeout_ms);

// A mapped top-level window with this exact name, polling up to timeout_ms; 0 when none appears.
Window find_window_by_name(Display *dpy, const std::string &name, int timeout_ms);
std::string window_name(Display *dpy, Window w);
// Asks the window to close as a window manager does (WM_PROTOCOLS / WM_DELETE_WINDOW).
void send_delete_window(Display *dpy, Window w);
// Polls until the window has this size; returns false on time-out.
bool wait_for_size(Display *dpy, Window w, int width, int height, int timeout_ms);
// Gives the window the keyboard focus and taps Return through XTEST, as a user answering a box would.
void press_return_in(Display *dpy, Window w);
// The colour 0xRRGGBB of one window pixel.
unsigned long window_pixel(Display *dpy, Window w, int x, int y);

// ---- pictures, for the display tests ----
// A window's picture as 0xRRGGBB values, rows top to bottom.
struct window_picture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    uint32_t &at(int x, int y) { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
    uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};
// In an expected picture: a pixel whose colour is not predicted, which any colour matches.
constexpr uint32_t kAnyColour = 0x1000000;
window_picture blank_picture(int width, int height, uint32_t rgb = 0);
// The top-left width x height pixels of the window; an empty picture when they cannot be read.
window_picture capture_window_picture(Display *dpy, Window w, int width, int height);
// "" when the pictures are equal, else how many pixels differ and where the first is.
std::string picture_difference(const window_picture &got, const window_picture &want);
// Polls the window (every 50 ms, up to timeout_ms) until it shows want exactly; returns the last
// difference, "" when it matched.
std::string wait_for_window_picture(Display *dpy, Window w, const window_picture &want, int timeout_ms);

// ---- keys, for the keyboard tests ----
// Gives the window the keyboard focus and waits (up to timeout_ms) until the server says it has it.
bool focus_window(Display *dpy, Window w, int timeout_ms);
// A plain mapped window of the test's own at (x, y), to take the focus away; destroy it with
// XDestroyWindow.
Window create_plain_window(Display *dpy, int x, int y, int width, int height);
// One key of the keymap pressed or released through XTEST, by keysym; the X server then sends it to the
// focused window exactly as from a keyboard (no modifiers added, unlike xdotool).
void fake_key(Display *dpy, KeySym sym, bool press);
// Press and release.
void tap_key(Display *dpy, KeySym sym);
// The modifier bit a lock key latches (LockMask for Caps Lock, the keymap's for Num Lock).
unsigned lock_modifier(Display *dpy, KeySym lock);
// Whether the keyboard's locked modifiers include mask, and setting them without a key event.
bool modifier_locked(Display *dpy, unsigned mask);
void set_modifier_locked(Display *dpy, unsigned mask, bool locked);
// The lit state of a named keyboard indicator ("Scroll Lock"), and setting it.
bool indicator_lit(Display *dpy, const char *name);
void set_indicator(Display *dpy, const char *name, bool lit);

// An X error handler that drops every error: the tests' own connection asks about windows that may
// have gone (a probe that ended, a window it closed).
int ignore_x_errors(Display *, XErrorEvent *);
// Polls done every 5 ms until it holds (true) or timeout_ms passed (false).
bool poll_until(const std::function<bool()> &done, int timeout_ms = 20000);
