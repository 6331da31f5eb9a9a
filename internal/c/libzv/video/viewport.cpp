// The graphics viewport and the world window of the destination: the coordinate state that
// map_coordinates (pixels.cpp) reads.
#include "blend.h"
#include "images.h"
#include "libzv/src/errors/error_handle.h"
#include "pixels.h"

#include <utility>

namespace {

bool inside_image(const img_struct *im, int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < im->width && y < im->height;
}

void set_world_scale(img_struct *im, float x1, float y1, float x2, float y2) {
    im->window_scale_x = static_cast<float>(im->view_right - im->view_left) / (x2 - x1);
    im->window_scale_y = static_cast<float>(im->view_bottom - im->view_top) / (y2 - y1);
    im->window_offset_x = -x1 * im->window_scale_x;
}

// The one-pixel frame just outside the viewport, where it lies inside the image.
void draw_view_border(const img_struct *im, uint32_t col) {
    const int32_t l = im->view_left - 1, t = im->view_top - 1, r = im->view_right + 1,
                  b = im->view_bottom + 1;
    for (int32_t x = l; x <= r; ++x) {
        if (inside_image(im, x, t)) pset(x, t, col);
        if (inside_image(im, x, b)) pset(x, b, col);
    }
    for (int32_t y = t + 1; y < b; ++y) {
        if (inside_image(im, l, y)) pset(l, y, col);
        if (inside_image(im, r, y)) pset(r, y, col);
    }
}

// A world window in force is stretched over the viewport again.
void fit_world_window(img_struct *im) {
    if (im->coord_mode != 2) return;
    set_world_scale(im, im->window_x1, im->window_y1, im->window_x2, im->window_y2);
    im->window_offset_y = im->window_y2 < im->window_y1
                              ? -im->window_y2 * im->window_scale_y + static_cast<float>(im->view_bottom)
                              : -im->window_y1 * im->window_scale_y;
}

} // namespace

void view_whole_image(img_struct *im) {
    im->view_left = 0;
    im->view_top = 0;
    im->view_right = im->width - 1;
    im->view_bottom = im->height - 1;
    im->view_origin_x = 0;
    im->view_origin_y = 0;
    if (im->coord_mode == 1) im->coord_mode = 0;
    fit_world_window(im);
}

void zvg_sub_view(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t fillcolor, uint32_t bordercolor,
                  int32_t passed) {
    if (error_pending()) return;
    img_struct *im = write_page;
    // Text images take the viewport in cells; the fill and the border set no pixels there (box fills
    // and pixel writes leave text cells alone).
    if (passed & 1) {
        if (!inside_image(im, x1, y1) || !inside_image(im, x2, y2)) {
            error(5);
            return;
        }
    } else if (passed & 14) {
        error(5);
        return;
    }
    im->draw_angle = 0;
    im->draw_scale = 1;
    if (passed & 1) {
        if (x1 > x2) std::swap(x1, x2);
        if (y1 > y2) std::swap(y1, y2);
        im->view_left = x1;
        im->view_top = y1;
        im->view_right = x2;
        im->view_bottom = y2;
        const bool absolute = passed & 2;
        im->view_origin_x = absolute ? 0 : x1;
        im->view_origin_y = absolute ? 0 : y1;
        if (im->coord_mode == 0) im->coord_mode = 1;
        fit_world_window(im);
    } else {
        view_whole_image(im);
    }
    // The window rectangle clipped to the viewport: all of it only where the rectangle maps onto it (not
    // always under a world window, see fill_viewport in clear.cpp).
    if (passed & 4) zv32_boxfill(im->window_x1, im->window_y1, im->window_x2, im->window_y2, fillcolor);
    if (passed & 8) draw_view_border(im, bordercolor);
}

void zvg_sub_window(float x1, float y1, float x2, float y2, int32_t passed) {
    if (error_pending()) return;
    img_struct *im = write_page;
    if (im->is_text || ((passed & 2) && !(passed & 1))) {
        error(5);
        return;
    }
    if ((passed & 1) && (x1 == x2 || y1 == y2)) {
        error(5);
        return;
    }
    // The graphics cursor in pixels, to be carried over into the new coordinates.
    float cx = im->last_x, cy = im->last_y;
    if (im->coord_mode == 2) {
        cx = cx * im->window_scale_x + im->window_offset_x;
        cy = cy * im->window_scale_y + im->window_offset_y;
    }
    if (passed & 1) {
        if (x1 > x2) std::swap(x1, x2);
        if (y1 > y2) std::swap(y1, y2);
        const bool screen_orientation = passed & 2;
        if (!screen_orientation) std::swap(y1, y2); // larger y is higher on the screen
        im->coord_mode = 2;
        set_world_scale(im, x1, y1, x2, y2);
        im->window_offset_y = screen_orientation ? -y1 * im->window_scale_y
                                                 : -y2 * im->window_scale_y +
                                                       static_cast<float>(im->view_bottom - im->view_top);
        im->window_x1 = x1;
        im->window_y1 = y1;
        im->window_x2 = x2;
        im->window_y2 = y2;
        const bool identity = x1 == 0 && y1 == 0 && x2 == static_cast<float>(im->width - 1) &&
                              y2 == static_cast<float>(im->height - 1) && im->window_scale_x == 1 &&
                              im->window_scale_y == 1 && im->window_offset_x == 0 && im->window_offset_y == 0;
        if (!identity) {
            im->last_x = (cx - im->window_offset_x) / im->window_scale_x;
            im->last_y = (cy - im->window_offset_y) / im->window_scale_y;
            return;
        }
    }
    im->coord_mode = 1;
    im->window_scale_x = im->window_scale_y = 1;
    im->window_offset_x = im->window_offset_y = 0;
    im->window_x1 = im->window_y1 = 0;
    im->window_x2 = static_cast<float>(im->width - 1);
    im->window_y2 = static_cast<float>(im->height - 1);
    if (im->view_left == 0 && im->view_top == 0 && im->view_right == im->width - 1 &&
        im->view_bottom == im->height - 1 && im->view_origin_x == 0 && im->view_origin_y == 0)
        im->coord_mode = 0;
    im->last_x = cx;
    im->last_y = cy;
}
