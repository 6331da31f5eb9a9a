// Runtime errors: operations record an error number with `error` and return a harmless value; the
// statement-boundary check reports the pending error later. A few numbers end the process at once.
#pragma once

#include <atomic>
#include <cstdint>

// The pending error number, 0 when none. Any thread may raise; the program thread reports and clears.
extern std::atomic<int32_t> new_error;

// Records error number (5 for a number of 0 or below) unless an error is already pending: the first
// error wins. Every call is logged. The process-ending numbers show their box and end the process.
void error(int32_t number);
// True while an error is pending.
inline bool error_pending() {
    return new_error.load(std::memory_order_relaxed) != 0;
}
void clear_error();

// The message for an error number; "Unprintable error" for numbers without one.
const char *error_message_text(int32_t number);

// A modal box with the error icon; buttons "ok" or "yesno". Returns 1 for OK or Yes, 0 for No. Waits for
// the answer, except for an OK box on the window thread while the window is up: that one is shown and
// 1 returned at once, so the window goes on.
int gui_alert(const char *message, const char *title, const char *buttons);
// A formatted message titled "Alert" with an OK button. Returns 1 when it was shown; 0, showing nothing,
// for a null format, a buffer that cannot be allocated, or a format that fails.
int gui_alert(const char *format, ...) __attribute__((format(printf, 1, 2)));
