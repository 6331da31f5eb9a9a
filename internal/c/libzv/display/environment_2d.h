// Placement of the screen (the display frame) in the window: where the frame's pixels land in window
// pixels, at what scale, and whether black bars fill the rest. The window thread recomputes it before
// each draw; mouse handling maps screen coordinates to window pixels through it.
#pragma once

#include <atomic>
#include <cstdint>

// Frame size and the client size used for the placement. Window thread only.
extern int32_t environment_2d__screen_width, environment_2d__screen_height;
extern int32_t environment__window_width, environment__window_height;
// The inclusive window-pixel rectangle the screen covers. Window thread only.
extern int32_t environment_2d__screen_x1, environment_2d__screen_y1;
extern int32_t environment_2d__screen_x2, environment_2d__screen_y2;
// The rectangle's size. The window thread writes; the program thread reads (window-state queries).
extern std::atomic<int32_t> environment_2d__screen_scaled_width, environment_2d__screen_scaled_height;
// Window pixels per screen pixel. Window thread only.
extern float environment_2d__screen_x_scale, environment_2d__screen_y_scale;
// 1: the screen is drawn with linear filtering. Window thread only.
extern int32_t environment_2d__screen_smooth;
// 0 no bars, 1 bars left and right, 2 bars top and bottom. Window thread only.
extern int32_t environment_2d__letterbox;

// Recomputes the placement from the frame size, the window size and the full-screen and automatic
// scaling settings (full_screen, fullscreen_smooth, resize_auto). Touches no GL state.
void prepare_environment_2d();

// A screen rectangle (inclusive corners) in window pixels, under the current placement.
struct window_rect {
    int32_t x1, y1, x2, y2;
};
window_rect environment_2d__screen_to_window_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// One screen coordinate to a window pixel: the first (x1, y1) or last (x2, y2) window pixel that screen
// pixel covers, rounded to the nearest pixel with ties to even.
int32_t environment_2d__get_window_x1_coord(int32_t x);
int32_t environment_2d__get_window_y1_coord(int32_t y);
int32_t environment_2d__get_window_x2_coord(int32_t x);
int32_t environment_2d__get_window_y2_coord(int32_t y);
