// Clearing the destination (or another image): the whole image, the graphics viewport or the text
// window, with the background colour or a given one. Fills go through fast_boxfill and zv32_boxfill.
#include "blend.h"
#include "images.h"
#include "libzv/keyboard/function_keys.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/text/fonts.h"
#include "pixels.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t method_omitted = -1;

// Text rows first..last (1-based, inclusive) become the blank cell.
void fill_text_rows(img_struct *im, int32_t first, int32_t last, uint16_t blank) {
    first = std::max(first, 1);
    last = std::min<int32_t>(last, im->height);
    if (first > last) return;
    uint16_t *cells = reinterpret_cast<uint16_t *>(im->pixels);
    std::fill(cells + static_cast<size_t>(first - 1) * im->width,
              cells + static_cast<size_t>(last) * im->width, blank);
}

// Pixel rows first..last (0-based, inclusive) become the colour, exactly: one-byte images take its low
// byte, 32-bit images are filled with blending off.
void fill_pixel_rows(img_struct *im, int32_t first, int32_t last, uint32_t col) {
    first = std::max(first, 0);
    last = std::min<int32_t>(last, im->height - 1);
    if (first > last) return;
    if (im->pixel_bytes == 1) {
        std::memset(im->pixels + static_cast<size_t>(first) * im->width, static_cast<uint8_t>(col),
                    static_cast<size_t>(last - first + 1) * im->width);
        return;
    }
    const uint8_t blend_off = im->blend_off;
    im->blend_off = 1;
    fast_boxfill(0, first, im->width - 1, last, col);
    im->blend_off = blend_off;
}

// The viewport, as the window rectangle clipped to it. That is all of the viewport only where the
// rectangle maps onto it, which a world window does not always do: set over an absolute viewport, its
// offsets leave out the viewport's corner; set (y upwards) before a viewport below the top row, its
// rows come out shifted down by that row. Part of the viewport then keeps its pixels.
void fill_viewport(img_struct *im, uint32_t col) {
    if (im->coord_mode == 0) {
        fill_pixel_rows(im, 0, im->height - 1, col);
        return;
    }
    const uint8_t blend_off = im->blend_off;
    im->blend_off = 1; // one-byte images ignore it
    zv32_boxfill(im->window_x1, im->window_y1, im->window_x2, im->window_y2, col);
    im->blend_off = blend_off;
}

// The graphics cursor goes to the middle of the viewport.
void centre_graphics_cursor(img_struct *im) {
    const float w = static_cast<float>(im->view_right - im->view_left + 1);
    const float h = static_cast<float>(im->view_bottom - im->view_top + 1);
    if (im->coord_mode == 2) {
        im->last_x = w / im->window_scale_x / 2 + im->window_offset_x;
        im->last_y = h / im->window_scale_y / 2 + im->window_offset_y;
    } else {
        im->last_x = w / 2;
        im->last_y = h / 2;
    }
}

} // namespace

void sub_cls(int32_t method, uint32_t col, int32_t passed) {
    if (error_pending()) return;
    img_struct *im = write_page;
    // A console destination would run the console's own clear; this runtime has no console image.
    if (passed & 2) {
        if (im->pixel_bytes != 4 && col > im->color_mask) {
            error(5);
            return;
        }
    } else {
        col = im->background_color;
    }
    if (!(passed & 1)) {
        method = method_omitted;
    } else if (method < 0 || method > 2) {
        error(5);
        return;
    }

    im->cursor_row = im->print_top_row;
    im->cursor_column = 1;
    im->draw_angle = 0;
    im->draw_scale = 1;

    if (im->is_text) {
        const uint32_t attr = (im->default_color & 15) + ((col & 7) << 4) + ((im->default_color & 16) << 3);
        const uint16_t blank = static_cast<uint16_t>(0x20 | (attr << 8));
        switch (method) {
        case method_omitted:
            fill_text_rows(im, im->print_top_row, im->print_bottom_row, blank);
            fill_text_rows(im, im->height, im->height, blank);
            break;
        case 0:
            fill_text_rows(im, 1, im->height, blank);
            break;
        case 2:
            fill_text_rows(im, im->print_top_row, im->print_bottom_row, blank);
            break;
        default: // method 1 clears only graphics
            break;
        }
    } else if (method == 2) {
        const int32_t glyph_height = fontheight[im->font];
        fill_pixel_rows(im, (im->print_top_row - 1) * glyph_height, im->print_bottom_row * glyph_height - 1,
                        col);
        return; // the graphics cursor and the function-key row stay as they are
    } else {
        if (method == 0)
            fill_pixel_rows(im, 0, im->height - 1, col);
        else
            fill_viewport(im, col);
        centre_graphics_cursor(im);
    }
    key_display_redraw = 1;
    key_update();
}

void sub_clsDest(int32_t method, uint32_t col, int32_t dest, int32_t passed) {
    if (!(passed & 4)) {
        sub_cls(method, col, passed & 3);
        return;
    }
    const uint32_t remembered = write_page_index;
    sub__dest(dest);
    sub_cls(method, col, passed & 3);
    // Put back directly: sub__dest does nothing while an error the clear raised is pending. Nothing
    // between the two calls can free the remembered image or move the table.
    write_page_index = remembered;
    write_page = &img[remembered];
}
