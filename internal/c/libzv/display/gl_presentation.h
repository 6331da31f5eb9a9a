// The window thread's freeglut callbacks: the idle callback runs the message queue and paces redraws,
// the reshape callback records the client size, the draw callback presents.
#pragma once

#include <atomic>
#include <cstdint>

// Window-thread state: client size from the last reshape and the size before it.
extern int32_t current_window_width, current_window_height;
extern int32_t display_x_prev, display_y_prev;
// A reshape was requested, or the first one is still to come, and its callback has not arrived.
extern int32_t resize_pending;
// A reshape arrived since the last draw.
extern int32_t os_resize_event;
// Redraws per second at most.
extern double max_fps;
// Buffer swaps so far. The window thread writes; anyone may read (start-up timing reads the first).
extern std::atomic<int64_t> frames_presented;

void GLUT_IDLEFUNC();
void GLUT_DISPLAY_REQUEST();
void GLUT_RESHAPE_FUNC(int width, int height);
