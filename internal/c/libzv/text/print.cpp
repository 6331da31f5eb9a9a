// Printing strings at the destination's text cursor: control characters, wrapping at the right edge with
// the held last column, the line advance that scrolls the text window, and fitting an item on a line.
// Glyphs are drawn by printchr; scrolling moves the window's rows in one block.
#include "print.h"

#include "fonts.h"
#include "libzv/beep.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/src/strings/zvs.h"
#include "libzv/video/blend.h"
#include "libzv/video/images.h"
#include "libzv/video/pixels.h"
#include "libzv/video/screen.h"

#include <algorithm>
#include <cstring>

int32_t no_control_characters;
int32_t no_control_characters2;
int32_t tab_spc_cr_size = 1;
int32_t lprint, lprint_image, lprint_buffered, lpos = 1;

namespace {

constexpr int32_t flag_unicode = 32;

// Moves the text window's rows up by one row and blanks its last row. Rows beyond the image (a window
// taller than a tiny image) are left out.
void scroll_text_window(img_struct *w) {
    const int64_t top = w->print_top_row;
    const int64_t bottom = std::min<int64_t>(w->print_bottom_row, text_rows(w));
    if (top < 1 || bottom < top) return;
    const int64_t h = w->is_text ? 1 : fontheight[w->font];
    const int64_t row_bytes = w->is_text ? int64_t(w->width) * 2 : int64_t(w->pixel_bytes) * w->width * h;
    uint8_t *first = w->pixels + (top - 1) * row_bytes;
    memmove(first, first + row_bytes, size_t((bottom - top) * row_bytes));
    uint8_t *last = w->pixels + (bottom - 1) * row_bytes;
    if (w->is_text) {
        const uint32_t f = w->default_color;
        const uint8_t attribute = uint8_t((f & 15) + (w->background_color & 7) * 16 + (f & 16) * 8);
        for (int64_t x = 0; x < w->width; ++x) {
            last[x * 2] = ' ';
            last[x * 2 + 1] = attribute;
        }
    } else if (w->pixel_bytes == 1) {
        memset(last, uint8_t(w->background_color), size_t(row_bytes));
    } else {
        // The background is written as it is, without blending.
        uint32_t *p = reinterpret_cast<uint32_t *>(last);
        std::fill(p, p + int64_t(w->width) * h, w->background_color);
    }
}

void cursor_right(img_struct *w) {
    const int32_t columns = text_columns(w);
    if (w->cursor_column >= columns && w->cursor_row >= w->print_bottom_row) return;
    // Counted before it is stored: the last column may be the largest the field holds.
    if (w->cursor_column >= columns) {
        w->cursor_column = 1;
        ++w->cursor_row;
    } else {
        ++w->cursor_column;
    }
    if (lprint && lpos < width_lprint) ++lpos;
}

void cursor_left(img_struct *w) {
    if (w->cursor_column == 1 && (w->cursor_row <= w->print_top_row || w->cursor_row > w->print_bottom_row))
        return;
    if (w->cursor_column == 1) {
        w->cursor_column = int16_t(text_columns(w));
        --w->cursor_row;
    } else {
        --w->cursor_column;
    }
    if (lprint && lpos > 1) --lpos;
}

// Acts on control character c. False when c is none (it is then drawn as a glyph, as 8 is).
bool control_character(uint32_t c) {
    img_struct *w = write_page;
    switch (c) {
    case 7:
        sub_beep();
        return true;
    case 10:
    case 13:
        newline();
        if (lprint) lpos = 1;
        return true;
    case 11:
        w->cursor_column = 1;
        w->cursor_row = w->print_top_row;
        if (lprint) lpos = 1;
        return true;
    case 12:
        if (lprint) sub__printimage(lprint_image);
        sub_cls(0, 0, 0);
        if (lprint) lpos = 1;
        return true;
    case 28:
        cursor_right(w);
        return true;
    case 29:
        cursor_left(w);
        return true;
    case 30:
        if (w->print_top_row < w->cursor_row && w->cursor_row <= w->print_bottom_row) --w->cursor_row;
        return true;
    case 31:
        if (w->print_top_row <= w->cursor_row && w->cursor_row < w->print_bottom_row) ++w->cursor_row;
        return true;
    }
    return false;
}

bool is_monospaced(const img_struct *w) {
    return w->is_text || fontwidth[w->font] != 0;
}

// Draws c at the cursor and moves past it. A full line advances, unless c ends a string printed without
// a line end: then the cursor stays on the last cell and the advance is held for the next print.
// Returns whether the line advanced.
bool put_glyph(uint32_t c, bool nl, bool last) {
    img_struct *w = write_page;
    int32_t advance = 1;
    if (!is_monospaced(w)) {
        advance = chrwidth(c);
        if (w->cursor_column - 1 + advance > w->width) newline();
    }
    printchr(int32_t(c));
    if (lprint && ++lpos > width_lprint) {
        newline();
        lpos = 1;
        return true;
    }
    // The next column is stored only when the line goes on: past the last one it may not fit the field.
    const int32_t column = w->cursor_column + advance;
    const int64_t f = std::max(fontwidth[w->font], 1);
    const bool full = w->is_text ? column > w->width : f * (column - 1) > w->width - f;
    if (!full) {
        w->cursor_column = int16_t(column);
        return false;
    }
    if (!nl && last) {
        w->cursor_column = int16_t(w->is_text ? column - 1 : w->width / f);
        w->cursor_held = 1;
        return false;
    }
    newline();
    return true;
}

// A tab character: spaces up to the next column 8k + 1 (at least one). A space that fills the line
// ends it too, so a held last column cannot repeat forever.
bool put_tab_character(bool nl, bool last) {
    if (!is_monospaced(write_page)) return advance_to_pixel_stop(64);
    for (;;) {
        if (put_glyph(' ', nl, last)) return true;
        const img_struct *w = write_page;
        if (w->cursor_held || (w->cursor_column - 1) % 8 == 0) return false;
    }
}

} // namespace

void sub__printimage(int32_t) {}

bool advance_to_pixel_stop(int32_t zone) {
    img_struct *w = write_page;
    const int64_t x = w->cursor_column - 1;
    const int64_t stop = (x / zone + 1) * zone;
    const int64_t h = fontheight[w->font];
    const int64_t y0 = (w->cursor_row - 1) * h;
    const int64_t x2 = std::min<int64_t>(stop, w->width) - 1, y2 = std::min<int64_t>(y0 + h, w->height) - 1;
    if (w->print_mode != 1 && x >= 0 && x <= x2 && y0 >= 0 && y0 <= y2)
        fast_boxfill(int32_t(x), int32_t(y0), int32_t(x2), int32_t(y2), w->background_color);
    if (stop < w->width) {
        w->cursor_column = int16_t(stop + 1);
        return false;
    }
    newline();
    return true;
}

void newline() {
    img_struct *w = write_page;
    // A console destination (is_console) never occurs: this runtime has no console image.
    w->cursor_column = 1;
    // The row below the cursor is counted before it is stored: the cursor may stand on row 32767.
    if (w->cursor_row < w->print_bottom_row) {
        ++w->cursor_row;
        return;
    }
    if (lprint) {
        sub__printimage(lprint_image);
        sub_cls(0, 15, 2);
        lprint_buffered = 0;
        return;
    }
    scroll_text_window(w);
    w->cursor_row = w->print_bottom_row;
}

void makefit(zvs *s) {
    img_struct *w = write_page;
    if (w->cursor_held || w->cursor_column == 1) return;
    if (w->is_text) {
        if (int64_t(w->cursor_column) + s->length - 1 > w->width) newline();
        return;
    }
    const int64_t fw = std::max(fontwidth[w->font], 1);
    if (fw * (w->cursor_column - 1) + func__printwidth(s, 0, 0) > w->width) newline();
}

void zvs_print(zvs *s, int32_t nl) {
    if (error_pending()) return;
    img_struct *w = write_page;
    // A console destination (is_console) never occurs: this runtime has no console image.
    if (w->cursor_held) {
        if (s->length) {
            w->cursor_held = 0;
            newline();
        } else if (nl) {
            w->cursor_held = 0; // the line end below is the held advance
        }
    }
    const bool unicode = fontflags[w->font] & flag_unicode;
    const bool controls = !no_control_characters && !no_control_characters2;
    const int32_t n = s->length;
    bool advanced = false;
    for (int32_t i = 0; i < n;) {
        uint32_t c;
        if (unicode) {
            if (n - i < 4) break;
            memcpy(&c, s->chars + i, 4);
            i += 4;
        } else {
            c = s->chars[i++];
        }
        const bool last = unicode ? n - i < 4 : i == n;
        advanced = false;
        if (controls && c == 9)
            advanced = put_tab_character(nl != 0, last);
        else if (!controls || !control_character(c))
            advanced = put_glyph(c, nl != 0, last);
    }
    if (nl && !advanced) newline();
    if (lprint && nl) lpos = 1;
}
