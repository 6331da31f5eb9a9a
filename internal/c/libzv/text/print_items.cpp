// The print statement's other items: the advance to the next print zone, the column item and the space
// item (both strings of spaces, after a line break when needed), and the printed width of a string.
#include "font_library.h"
#include "fonts.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/src/strings/zvs.h"
#include "libzv/video/images.h"
#include "print.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t zone_columns = 14;
constexpr int32_t zone_pixels = 112;
constexpr int32_t flag_unicode = 32;

bool argument_in_range(int64_t n) {
    return n >= -32768 && n <= 32767;
}

// A line break (a carriage return, plus a line feed for file output) when asked, then spaces.
zvs *break_and_spaces(bool line_break, int32_t spaces) {
    const int32_t lead = line_break ? tab_spc_cr_size : 0;
    zvs *t = zvs_new(lead + spaces, 1);
    if (lead) t->chars[0] = '\r';
    if (lead > 1) t->chars[1] = '\n';
    memset(t->chars + lead, ' ', size_t(spaces));
    return t;
}

// The column item measures on the printer page while printer output is on.
const img_struct *column_item_target() {
    if (lprint && lprint_image < 0 && image_index_valid(uint32_t(-int64_t(lprint_image))))
        return &img[-int64_t(lprint_image)];
    return write_page;
}

} // namespace

void tab() {
    // Every step prints; while an error is pending nothing would move and the zone loop would not end.
    if (error_pending()) return;
    if (write_page->cursor_held) {
        newline();
        write_page->cursor_held = 0;
        return;
    }
    // A console destination (its own 10-column zones) never occurs: this runtime has no console image.
    if (!write_page->is_text && fontwidth[write_page->font] == 0) {
        advance_to_pixel_stop(zone_pixels);
        return;
    }
    const int32_t columns = text_columns(write_page);
    for (;;) {
        zvs_print(singlespace, 0);
        const img_struct *w = write_page;
        const int32_t k = w->cursor_column;
        if (k == 1 || w->cursor_held || k >= columns || ((k - 1) % zone_columns == 0 && k <= columns - 13))
            return;
    }
}

int32_t func__printwidth(zvs *s, int32_t handle, int32_t passed) {
    const uint32_t i = resolve_image_handle(handle, passed & 1);
    if (!i || s->length == 0) return 0;
    const img_struct *im = &img[i];
    if (im->is_text) return s->length;
    const int32_t f = im->font;
    if (fontwidth[f]) return int32_t(std::min<int64_t>(int64_t(fontwidth[f]) * s->length, INT32_MAX));
    if (fontflags[f] & flag_unicode)
        return FontPrintWidthUTF32(font[f], reinterpret_cast<const uint32_t *>(s->chars), s->length / 4);
    return FontPrintWidthASCII(font[f], s->chars, s->length);
}

zvs *func_tab(int64_t n) {
    if (error_pending()) return zvs_new(0, 1);
    if (!argument_in_range(n)) {
        error(6);
        return zvs_new(0, 1);
    }
    // File output (no limit, the file's column) has no caller here: this runtime prints to no files.
    const img_struct *w = column_item_target();
    int32_t range = text_columns(w), column = w->cursor_column;
    if (!w->is_text && fontwidth[w->font] == 0) {
        // Variable-width fonts count in widths of one space.
        const uint8_t space = ' ';
        const int32_t unit = std::max(FontPrintWidthASCII(font[w->font], &space, 1), 1);
        range = w->width / unit;
        column = (w->cursor_column - 1) / unit + 1;
    }
    range = std::max(range, 1);
    if (n > range) n %= range;
    if (n < 1) n = 1;
    if (n < column) return break_and_spaces(true, int32_t(n) - 1);
    return break_and_spaces(false, int32_t(n) - column);
}

zvs *func_spc(int32_t n) {
    if (error_pending()) return zvs_new(0, 1);
    if (!argument_in_range(n)) {
        error(6);
        return zvs_new(0, 1);
    }
    // File output (n spaces) has no caller here: this runtime prints to no files.
    n = std::max(n, 0);
    const int32_t columns = std::max(text_columns(write_page), 1);
    n %= columns;
    const int32_t left = columns - write_page->cursor_column + 1;
    if (n > left) return break_and_spaces(true, n - left);
    return break_and_spaces(false, n);
}
