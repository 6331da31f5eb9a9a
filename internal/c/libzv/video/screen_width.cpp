// The width statement: the printer's line width, the size of a 32-bit or 256-colour screen in text
// cells, the size of the text screen, and the font of a legacy graphics screen.
#include "images.h"
#include "libzv/display_loop.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/text/fonts.h"
#include "pixels.h"
#include "screen.h"
#include "screen_pages.h"

#include <cstdlib>

namespace {

// A program image or 256-colour/32-bit screen gets cells for columns x rows glyphs of its font.
void resize_image_screen(img_struct *d, int32_t columns, int32_t rows, int32_t passed) {
    int32_t fw = fontwidth[d->font] ? fontwidth[d->font] : 1;
    int64_t width = d->width, height = d->height;
    if (passed & 1) {
        if (columns < 1) return error(5);
        width = int64_t(columns) * fw;
    }
    if (passed & 2) {
        if (rows < 1) return error(5);
        height = int64_t(rows) * fontheight[d->font];
    }
    // A record's sides are 16-bit: larger sizes are refused, never truncated.
    if (width > img_max_side || height > img_max_side) return error(5);
    if (width == d->width && height == d->height) return;
    uint32_t i = write_page_index;
    auto *cells = static_cast<uint8_t *>(calloc(size_t(width) * size_t(height), d->pixel_bytes));
    if (!cells) return error(7);
    bool is_page = d->flags & IMG_SCREEN_PAGE;
    bool held = is_page && display_lock_acquire();
    if (is_page) discard_pages_except(i);
    d = &img[i];
    uint32_t fg = d->default_color, bg = d->background_color;
    int32_t f = d->font;
    if (d->flags & IMG_FREE_PIXELS) free(d->pixels);
    d->pixels = cells;
    d->flags |= IMG_FREE_PIXELS;
    d->width = uint16_t(width);
    d->height = uint16_t(height);
    imgrevert(i);
    d->default_color = fg, d->background_color = bg, d->draw_color = fg;
    selectfont(f, d);
    display_lock_release(held);
}

int32_t text_font_for(int32_t columns, int32_t rows) {
    return (rows <= 42 ? 16 : rows <= 49 ? 14 : 8) + (columns <= 40 ? 1 : 0);
}

// Rebuilds the screen as a text screen of the given size through the pending sizes.
void request_text_screen(int32_t columns, int32_t rows, int32_t f) {
    sub_screen_width_in_characters = columns;
    sub_screen_height_in_characters = rows;
    sub_screen_font = f;
    zvg_screen(0, 0, 0, 0, 0, 1);
}

// A legacy graphics screen keeps its size; only a font that divides it exactly (8 x 8, or the mode's
// own height) is accepted, else a 40- or 80-column text screen is made.
void change_graphics_screen_font(img_struct *d, int32_t columns, int32_t rows, int32_t passed) {
    int32_t own = d->mode == 9 || d->mode == 10 ? 14 : d->mode == 11 || d->mode == 12 ? 16 : 8;
    bool columns_fit = !(passed & 1) || int64_t(columns) * 8 == d->width;
    int32_t f = d->font;
    if (passed & 2) f = int64_t(rows) * 8 == d->height ? 8 : int64_t(rows) * own == d->height ? own : 0;
    if (columns_fit && f) {
        if (f == d->font) return;
        uint32_t i = write_page_index;
        // Only a page takes the screen's other pages with it, and the display may be reading them.
        bool is_page = d->flags & IMG_SCREEN_PAGE;
        bool held = is_page && display_lock_acquire();
        if (is_page) discard_pages_except(i);
        d = &img[i];
        uint32_t fg = d->default_color, bg = d->background_color;
        bool world = d->coord_mode == 2;
        float x1 = d->window_x1, y1 = d->window_y1, x2 = d->window_x2, y2 = d->window_y2;
        imgrevert(i);
        d->default_color = fg, d->background_color = bg, d->draw_color = fg;
        if (world) {
            // Over the whole page the reset leaves.
            d->coord_mode = 2;
            d->window_x1 = x1, d->window_y1 = y1, d->window_x2 = x2, d->window_y2 = y2;
            view_whole_image(d);
        }
        selectfont(f, d);
        display_lock_release(held);
        return;
    }
    int32_t cols = (passed & 1) ? columns : d->width / 8;
    bool rows_ok = !(passed & 2) || rows == 25 || rows == 43 || rows == 50;
    if ((cols != 40 && cols != 80) || !rows_ok) return error(5);
    int32_t r = (passed & 2) ? rows : 25;
    request_text_screen(cols, r, text_font_for(cols, r));
}

} // namespace

void zvsub_width(int32_t device, int32_t columns, int32_t rows, int32_t, int32_t, int32_t passed) {
    if (error_pending()) return;
    if (device != 0) {
        if (device == 2 && passed == 1 && columns >= 1 && columns <= 255)
            width_lprint = columns;
        else
            error(5);
        return;
    }
    width8050switch = 0;
    // No destination is ever the console in this runtime, so the console buffer sizes have nothing to
    // resize.
    img_struct *d = write_page;
    if (d->mode == 32 || d->mode == 256) {
        if (passed & 3) resize_image_screen(d, columns, rows, passed);
        return;
    }
    if (d->is_text) {
        int32_t c = (passed & 1) ? columns : d->width;
        int32_t r = (passed & 2) ? rows : d->height;
        // A text page's cells are addressed by 16-bit cursor fields; zero or negative sizes make no
        // screen.
        if (c < 1 || r < 1 || c > img_max_text_side || r > img_max_text_side) return error(5);
        int32_t f = text_font_for(c, r);
        if (c == d->width && r == d->height && f == d->font) return;
        request_text_screen(c, r, f);
        return;
    }
    change_graphics_screen_font(d, columns, rows, passed);
}
