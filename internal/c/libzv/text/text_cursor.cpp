// The text cursor and text window of the destination: its size in text cells, the cursor queries, the
// text-window and cursor-positioning statements (with the one-time switch of the start-up text screen
// to 50 rows), and the switch that turns control-character interpretation off.
#include "fonts.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/video/images.h"
#include "libzv/video/screen.h"
#include "print.h"

#include <cstring>

namespace {

// The cells an 80 x 25 page holds; the switch to 50 rows keeps them.
constexpr int64_t cells_80x25_bytes = 80 * 25 * 2;

bool is_80x25_text_screen(const img_struct *w) {
    return w->is_text && (w->flags & IMG_SCREEN_PAGE) && w->width == 80 && w->height == 25;
}

// Rebuilds the screen as 80 x 50, keeping the destination's cells and colours.
void switch_to_80x50() {
    uint8_t cells[cells_80x25_bytes];
    memcpy(cells, write_page->pixels, sizeof cells);
    const uint32_t fg = write_page->default_color, bg = write_page->background_color;
    zvsub_width(0, 80, 50, 0, 0, 3);
    if (error_pending()) return;
    memcpy(write_page->pixels, cells, sizeof cells);
    write_page->default_color = fg;
    write_page->background_color = bg;
}

// Applies set to every page of the screen when w is a screen page, else to w alone.
template <typename F> void for_each_cursor_record(img_struct *w, F set) {
    if (!(w->flags & IMG_SCREEN_PAGE)) {
        set(*w);
        return;
    }
    for (uint32_t n = 0; n < pages; ++n)
        if (page[n]) set(img[page[n]]);
}

} // namespace

int32_t text_columns(const img_struct *im) {
    if (im->is_text) return im->width;
    const int32_t fw = fontwidth[im->font];
    return fw ? im->width / fw : im->width;
}

int32_t text_rows(const img_struct *im) {
    if (im->is_text) return im->height;
    const int32_t fh = fontheight[im->font];
    return fh > 0 ? im->height / fh : 0;
}

// A console destination (its own cursor) never occurs below: this runtime has no console image.
int32_t func_pos(int32_t) {
    return write_page->cursor_held ? 1 : write_page->cursor_column;
}

int32_t func_csrlin() {
    const img_struct *w = write_page;
    if (!w->cursor_held) return w->cursor_row;
    return w->cursor_row >= w->print_bottom_row ? w->print_bottom_row : w->cursor_row + 1;
}

void zvg_sub_view_print(int32_t top, int32_t bottom, int32_t passed) {
    if (error_pending()) return;
    img_struct *w = write_page;
    const int32_t rows = text_rows(w);
    if (!(passed & 1)) {
        top = 1;
        bottom = rows > 1 ? rows : 1;
    } else if (top < 1 || top > rows || bottom < top || bottom > rows) {
        error(5);
        return;
    }
    w->print_top_row = int16_t(top);
    w->print_bottom_row = int16_t(bottom);
    w->cursor_row = int16_t(top);
    w->cursor_column = 1;
    w->cursor_held = 0;
}

void zvg_sub_locate(int32_t row, int32_t column, int32_t shown, int32_t first_line, int32_t last_line,
                    int32_t passed) {
    if (error_pending()) return;
    img_struct *w = write_page;
    if (passed & 1) {
        if (row < w->print_top_row) {
            error(5);
            return;
        }
        // Below the window only the screen's last row is allowed, except for the one-time switch.
        if (row > w->print_bottom_row && row != text_rows(w)) {
            const bool column_fits = !(passed & 2) || (column >= 1 && column <= text_columns(w));
            const bool may_switch = width8050switch && row <= 50 && column_fits && is_80x25_text_screen(w);
            width8050switch = 0;
            if (!may_switch) {
                error(5);
                return;
            }
            switch_to_80x50();
            if (error_pending()) return;
            w = write_page;
        }
    }
    const bool bad_column = (passed & 2) && (column < 1 || column > text_columns(w));
    const bool bad_shown = (passed & 4) && shown != 0 && shown != 1;
    const bool bad_first = (passed & 8) && (first_line < 0 || first_line > 31);
    const bool bad_last = (passed & 16) && (last_line < 0 || last_line > 31);
    if (bad_column || bad_shown || bad_first || bad_last) {
        error(5);
        return;
    }
    if (passed & 1) {
        w->cursor_row = int16_t(row);
        w->cursor_held = 0;
    }
    if (passed & 2) {
        w->cursor_column = int16_t(column);
        w->cursor_held = 0;
    }
    if (!(passed & 3) && w->cursor_held) w->cursor_held = 2;
    if (passed & 4) for_each_cursor_record(w, [&](img_struct &r) { r.cursor_visible = shown != 0; });
    if (passed & 8)
        for_each_cursor_record(w, [&](img_struct &r) { r.cursor_first_line = uint8_t(first_line); });
    if (passed & 16)
        for_each_cursor_record(w, [&](img_struct &r) { r.cursor_last_line = uint8_t(last_line); });
}

void sub__controlchr(int32_t v) {
    no_control_characters2 = v == 2;
}

int32_t func__controlchr() {
    return no_control_characters2 ? -1 : 0;
}
