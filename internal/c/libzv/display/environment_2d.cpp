// The screen's placement in the window. Scaling happens only in full screen or with automatic window
// scaling; otherwise the frame is shown 1:1 at the top-left corner, cut off or with black around it.
#include "environment_2d.h"

#include "gl_presentation.h"
#include "libzv/src/strings/number_text.h"

// Works out the window rectangle that the frame covers and the scale between the two, then
// converts screen coordinates with them. The caller sets the frame and window sizes, then calls
// prepare_environment_2d, which leaves its results in these globals. The conversion functions only
// read them, so their answers belong to the latest call. The starting values describe a 640 x 400
// frame shown 1:1.
int32_t environment_2d__screen_width = 640, environment_2d__screen_height = 400;
int32_t environment__window_width = 640, environment__window_height = 400;
int32_t environment_2d__screen_x1 = 0, environment_2d__screen_y1 = 0;
int32_t environment_2d__screen_x2 = 639, environment_2d__screen_y2 = 399;
std::atomic<int32_t> environment_2d__screen_scaled_width{640}, environment_2d__screen_scaled_height{400};
float environment_2d__screen_x_scale = 1.0f, environment_2d__screen_y_scale = 1.0f;
int32_t environment_2d__screen_smooth = 0;
int32_t environment_2d__letterbox = 0;

void prepare_environment_2d() {
    const int32_t sw = environment_2d__screen_width, sh = environment_2d__screen_height;
    const int32_t ww = environment__window_width, wh = environment__window_height;
    bool scale = false, keep_aspect = false;
    // Both are cleared first because they keep the last draw's values and several paths below
    // never set them.
    environment_2d__screen_smooth = 0;
    environment_2d__letterbox = 0;
    const int32_t fs = full_screen.load(std::memory_order_relaxed);
    const int32_t autoscale = resize_auto.load(std::memory_order_relaxed);
    // Full screen wins over automatic scaling, and only its mode 2 keeps the aspect.
    if (fs > 0) {
        scale = true;
        keep_aspect = fs == 2;
        environment_2d__screen_smooth = fullscreen_smooth.load(std::memory_order_relaxed) ? 1 : 0;
    } else if (autoscale > 0) {
        scale = true;
        environment_2d__screen_smooth = autoscale == 2 ? 1 : 0;
    }

    int32_t x1 = 0, y1 = 0, x2, y2;
    if (sw == ww && sh == wh) {
        // Pixel for pixel: nothing to smooth.
        x2 = ww - 1;
        y2 = wh - 1;
        environment_2d__screen_smooth = 0;
    } else {
        // A window or frame of zero height (a minimised window) has no aspect; treat it as matching.
        const float wa = wh > 0 ? float(ww) / float(wh) : 0.0f;
        // A zero height gets aspect 0 instead of a division by zero; the height tests below then
        // pick the plain fill.
        const float sa = sh > 0 ? float(sw) / float(sh) : 0.0f;
        if (!scale) {
            x2 = sw - 1;
            y2 = sh - 1;
        } else if (!keep_aspect || wa == sa || wh <= 0 || sh <= 0) {
            x2 = ww - 1;
            y2 = wh - 1;
        } else if (wa > sa) {
            // The window is wider than the frame, so the height is filled. A 640 x 400 frame in
            // 1920 x 1080 gets width 1080 * 1.6 = 1728, x1 = 960 - 864 = 96 and x2 = 1823.
            const int32_t width = int32_t(float(wh) * sa);
            x1 = ww / 2 - width / 2;
            x2 = x1 + width - 1;
            y2 = wh - 1;
            environment_2d__letterbox = 1;
        } else {
            // The window is narrower, so the width is filled: 640 x 400 in 1280 x 1024 gets height
            // 800, from y1 = 112 to y2 = 911.
            const int32_t height = int32_t(float(ww) / sa);
            y1 = wh / 2 - height / 2;
            y2 = y1 + height - 1;
            x2 = ww - 1;
            environment_2d__letterbox = 2;
        }
    }
    environment_2d__screen_x1 = x1;
    environment_2d__screen_y1 = y1;
    environment_2d__screen_x2 = x2;
    environment_2d__screen_y2 = y2;
    // The corners are inclusive, hence the 1: 96 to 1823 is 1728 pixels.
    const int32_t scaled_w = x2 - x1 + 1, scaled_h = y2 - y1 + 1;
    environment_2d__screen_scaled_width.store(scaled_w, std::memory_order_relaxed);
    environment_2d__screen_scaled_height.store(scaled_h, std::memory_order_relaxed);
    environment_2d__screen_x_scale = sw > 0 ? float(scaled_w) / float(sw) : 1.0f;
    environment_2d__screen_y_scale = sh > 0 ? float(scaled_h) / float(sh) : 1.0f;
}

window_rect environment_2d__screen_to_window_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const float xs = environment_2d__screen_x_scale, ys = environment_2d__screen_y_scale;
    window_rect r;
    r.x1 = round_to_int32(float(x1) * xs) + environment_2d__screen_x1;
    r.y1 = round_to_int32(float(y1) * ys) + environment_2d__screen_y1;
    // The size grows by just under a pixel before truncation, so a scaled pixel is never narrower than
    // the rounding of its start made it.
    const int64_t w = x2 >= x1 ? int64_t(x2) - x1 + 1 : int64_t(x1) - x2 + 1;
    // Widening to 64 bits before subtracting keeps far-apart corners from overflowing.
    const int64_t h = y2 >= y1 ? int64_t(y2) - y1 + 1 : int64_t(y1) - y2 + 1;
    // At scale 2.7, a width of one pixel gives int(2.7 + 0.99) = 3 window pixels, not 2.
    r.x2 = r.x1 + int32_t(float(w) * xs + 0.99f) - 1;
    r.y2 = r.y1 + int32_t(float(h) * ys + 0.99f) - 1;
    return r;
}

int32_t environment_2d__get_window_x1_coord(int32_t x) {
    return round_to_int32(float(x) * environment_2d__screen_x_scale) + environment_2d__screen_x1;
}
int32_t environment_2d__get_window_y1_coord(int32_t y) {
    return round_to_int32(float(y) * environment_2d__screen_y_scale) + environment_2d__screen_y1;
}
int32_t environment_2d__get_window_x2_coord(int32_t x) {
    // Takes the start of the next screen pixel and steps back one. At scale 2.7 and offset 96, x =
    // 639 gives 1728 - 1 + 96 = 1823, the rectangle's last column.
    return round_to_int32(float(x + 1) * environment_2d__screen_x_scale - 1.0f) + environment_2d__screen_x1;
}
int32_t environment_2d__get_window_y2_coord(int32_t y) {
    return round_to_int32(float(y + 1) * environment_2d__screen_y_scale - 1.0f) + environment_2d__screen_y1;
}
