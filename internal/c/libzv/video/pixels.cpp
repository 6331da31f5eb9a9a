// Reading pixels of the source image, the pixel-set statements and rectangle fills in the program's
// coordinates. Writes go through pset and fast_boxfill (blend.cpp); coordinates through map_coordinates.
#include "pixels.h"

#include "blend.h"
#include "images.h"
#include "libzv/src/errors/error_handle.h"

#include <utility>

namespace {

// Adds an origin with the wrap-around of 32-bit registers, so a huge coordinate stays defined behaviour
// (it lands outside every image either way).
inline int32_t add_origin(int32_t v, int32_t origin) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(origin));
}

// The mode decides how much is applied: mode 0 only rounds, mode 2 scales and offsets first, and
// every mode but 0 then adds the view origin. The origin is added after rounding, in whole pixels.
// In mode 2 with scale 2, offset 10 and origin 100, x = 5 becomes 20 and then pixel 120.
inline void map_inline(const img_struct *im, float x, float y, int32_t *px, int32_t *py) {
    if (im->coord_mode == 0) {
        *px = round_to_int32(x);
        *py = round_to_int32(y);
        return;
    }
    if (im->coord_mode == 2) {
        x = x * im->window_scale_x + im->window_offset_x;
        y = y * im->window_scale_y + im->window_offset_y;
    }
    *px = add_origin(round_to_int32(x), im->view_origin_x);
    *py = add_origin(round_to_int32(y), im->view_origin_y);
}

// Both edges are inclusive and in image pixels, so test the result of map_inline, not the
// program's own coordinates.
inline bool inside_viewport(const img_struct *im, int32_t x, int32_t y) {
    return x >= im->view_left && x <= im->view_right && y >= im->view_top && y <= im->view_bottom;
}

// Does no bounds check, so the caller must already have one. y is widened before the
// multiplication so that the product is not computed in 32 bits. At width 320, (5, 2) is cell 645.
inline uint32_t cell(const img_struct *im, int32_t x, int32_t y) {
    const size_t i = static_cast<size_t>(y) * im->width + static_cast<size_t>(x);
    if (im->pixel_bytes == 4) return reinterpret_cast<const uint32_t *>(im->pixels)[i];
    return im->pixels[i] & im->color_mask;
}

// The graphics-cursor form of func_point: selector n on the destination.
double cursor_query(float n) {
    // The cursor belongs to the destination, while pixel reads in func_point_general use
    // read_page.
    const img_struct *im = write_page;
    if (im->is_text) {
        error(5);
        return 0;
    }
    // Selectors 0 and 1 convert the stored cursor to pixels relative to the view origin, which is
    // not added; 2 and 3 return it as stored. With scale 2, offset 10 and last_x 5, selector 0
    // gives 20 and selector 2 gives 5.
    const bool world = im->coord_mode == 2;
    switch (round_to_int32(n)) {
    case 0:
        return round_to_int32(world ? im->last_x * im->window_scale_x + im->window_offset_x : im->last_x);
    case 1:
        return round_to_int32(world ? im->last_y * im->window_scale_y + im->window_offset_y : im->last_y);
    case 2:
        return im->last_x;
    case 3:
        return im->last_y;
    default:
        error(5);
        return 0;
    }
}

void pixel_statement(float x, float y, uint32_t col, int32_t passed, bool preset) {
    if (error_pending()) return;
    img_struct *im = write_page;
    if (im->is_text) {
        error(5);
        return;
    }
    // A relative point is added before mapping, so under a world window the step counts in window
    // units. From (10, 10), a step of (5, -3) leads to (15, 7).
    if (passed & 1) {
        x += im->last_x;
        y += im->last_y;
    }
    // The cursor and draw_color change before the clipping test, so a point outside the viewport
    // draws nothing but still serves as the start of the next relative one.
    im->last_x = x;
    im->last_y = y;
    if (!(passed & 2)) col = preset ? im->background_color : im->default_color;
    im->draw_color = col;
    int32_t px, py;
    map_inline(im, x, y, &px, &py);
    if (im->coord_mode == 0) {
        if (px < 0 || py < 0 || px >= im->width || py >= im->height) return;
    } else if (!inside_viewport(im, px, py)) {
        return;
    }
    pset(px, py, col);
}

} // namespace

void map_coordinates(const img_struct *im, float x, float y, int32_t *px, int32_t *py) {
    map_inline(im, x, y, px, py);
}

double func_point_general(float x, float y, int32_t passed) {
    if (!(passed & 1)) return cursor_query(x);
    const img_struct *im = read_page;
    if (im->is_text) {
        error(5);
        return 0;
    }
    int32_t px, py;
    map_inline(im, x, y, &px, &py);
    // The cell is unsigned and returned as a double, so a pixel of 0xFFFFFFFF reads as 4294967295
    // and stays distinct from this -1.
    if (!inside_viewport(im, px, py)) return -1;
    return cell(im, px, py);
}

uint32_t point(int32_t x, int32_t y) {
    return cell(read_page, x, y);
}

void sub_pset(float x, float y, uint32_t col, int32_t passed) {
    pixel_statement(x, y, col, passed, false);
}

void sub_preset(float x, float y, uint32_t col, int32_t passed) {
    pixel_statement(x, y, col, passed, true);
}

void zv32_boxfill(float x1, float y1, float x2, float y2, uint32_t col) {
    const img_struct *im = write_page;
    int32_t l, t, r, b;
    map_inline(im, x1, y1, &l, &t);
    map_inline(im, x2, y2, &r, &b);
    // Sorting has to follow the mapping, because a negative window scale reverses the order of the
    // corners.
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    // Rejecting before clamping keeps the box from turning inside out: with a right edge of 319, a
    // box from 330 to 340 would clamp to l = 330, r = 319.
    if (r < im->view_left || l > im->view_right || b < im->view_top || t > im->view_bottom) return;
    if (l < im->view_left) l = im->view_left;
    if (t < im->view_top) t = im->view_top;
    if (r > im->view_right) r = im->view_right;
    if (b > im->view_bottom) b = im->view_bottom;
    // fast_boxfill masks one-byte colours itself, so both cell formats take the same road.
    fast_boxfill(l, t, r, b, col);
}
