// The window layer's hooks for what freeglut's callbacks do not report. Window thread.
#pragma once

#include <cstdint>

// A report from the window layer. Handled types return 0, anything else -1:
//   1  a close request: sets bit 0 of exit_value;
//   2  a key: a = 100019 (Pause) or 100318 (Break, Ctrl+Pause), b > 0 a press, else a release; other
//      codes return -1;
//   4  files dropped on the window: p1 is a platform_drop*, handed over (null returns -1).
// Relative mouse movement (type 3) has no use here: no mouse device reads it, so it returns -1 too.
// c to h and p2 are unused.
int32_t zorvik_custom_event(int32_t type, int64_t a, int64_t b, int64_t c, int64_t d, int64_t e, int64_t f,
                            int64_t g, int64_t h, void *p1, void *p2);

// Called by the window layer around each window message, stage 1 before and 2 after handling it.
// Returns 0 and leaves *stage as it is.
int32_t zorvik_os_event_windows(void *window, int32_t message, uint64_t wparam, int64_t lparam,
                                int32_t *stage);
