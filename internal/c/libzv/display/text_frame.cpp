// Text page composition: each cell's character and attribute drawn with the page's font through the
// remembered palette, blinking characters and the text cursor in the phases of the display tick count.
// Only cells that changed since the last text frame are drawn onto a copy of the newest frame.
#include "text_frame.h"

#include "display_frames.h"
#include "display_order.h"
#include "libzv/runtime_flags.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/src/logging/logging.h"
#include "libzv/text/font_library.h"
#include "libzv/text/fonts.h"
#include "libzv/video/images.h"
#include "libzv/video/screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

bool cursor_lines(int32_t first, int32_t last, int32_t cell_height, int32_t *from, int32_t *to) {
    const int32_t fh = cell_height;
    // Lines counted upward from the cell's bottom line; a 16-line cell keeps its last line free.
    const int32_t bottom = fh == 16 ? 14 : fh - 1;
    auto bottom_lines = [&](int32_t n) {
        *from = bottom - n + 1;
        *to = bottom;
    };
    auto span = [&](int32_t a, int32_t b) {
        *from = a;
        *to = b;
    };
    if (last == 0 && first == 0)
        span(0, 0);
    else if (last == 0)
        return false;
    else if (last < first)
        span(last, fh - 1);
    else if (first == last)
        first <= 3 ? span(first, first) : bottom_lines(1);
    else if (first >= 3) {
        const int32_t d = last - first;
        if (d == 1)
            bottom_lines(2);
        else if (d == 2)
            bottom_lines(3);
        else
            span(fh - fh / 2, fh - 1);
    } else if (first <= 1)
        last <= 3 ? span(first, last) : span(first, fh - 1);
    else if (last == 3) // first is 2 from here on
        span(2, 3);
    else if (last == 4)
        bottom_lines(3);
    else
        span(2, fh - 1);
    *from = std::max(*from, 0);
    *to = std::min(*to, fh - 1);
    return *from <= *to;
}

namespace {

// One glyph as bytes, one a pixel, row by row (nonzero ink); columns doubled for the wide fonts.
struct glyph_view {
    const uint8_t *bytes; // null: a blank cell
    int32_t width, height;
    bool doubled;
};

// The font library's last rendering; freed before the next.
uint8_t *rendered_glyph = nullptr;

glyph_view glyph_of(int32_t f, uint8_t c) {
    switch (f) {
    case 8:
    case 9:
        return {charset8x8 + c * 64, 8, 8, f == 9};
    case 14:
    case 15:
        return {charset8x16 + c * 128 + 8, 8, 14, f == 15};
    case 16:
    case 17:
        return {charset8x16 + c * 128, 8, 16, f == 17};
    default:
        break;
    }
    if (f < 32) return {nullptr, 0, 0, false};
    free(rendered_glyph);
    rendered_glyph = nullptr;
    const uint32_t code_point = codepage437_to_unicode16[c];
    int32_t w = 0, h = 0;
    if (!FontRenderTextUTF32(font[f], &code_point, 1, 0, &rendered_glyph, &w, &h) || !rendered_glyph)
        return {nullptr, 0, 0, false};
    return {rendered_glyph, w, h, false};
}

// What the cell drawing needs beyond the cell itself.
struct text_frame_setup {
    uint32_t *frame;
    int32_t frame_width;
    int32_t font, cell_width, cell_height;
    int32_t blink_phase, cursor_phase;
    int32_t cursor_column, cursor_row; // 0-based
    bool cursor_shown;
    int32_t cursor_from, cursor_to; // rows of the cursor, from > to for none
};

void draw_text_cell(const text_frame_setup &s, int32_t column, int32_t row, uint8_t c, uint8_t a) {
    const bool blink_enable = H3C0_blink_enable.load() == 1;
    int32_t fg = a & 15;
    const int32_t bg = blink_enable ? (a >> 4) & 7 : a >> 4;
    if (blink_enable && (a & 0x80) && s.blink_phase) fg = bg;
    const uint32_t ink = paldata[fg], paper = paldata[bg];

    const glyph_view g = glyph_of(s.font, c);
    uint32_t *origin =
        s.frame + int64_t(row) * s.cell_height * s.frame_width + int64_t(column) * s.cell_width;
    for (int32_t y = 0; y < s.cell_height; ++y) {
        uint32_t *out = origin + int64_t(y) * s.frame_width;
        if (!g.bytes || y >= g.height) {
            std::fill_n(out, s.cell_width, paper);
            continue;
        }
        const uint8_t *in = g.bytes + int64_t(y) * g.width;
        for (int32_t x = 0; x < s.cell_width; ++x) {
            const int32_t gx = g.doubled ? x >> 1 : x;
            out[x] = gx < g.width && in[gx] ? ink : paper;
        }
    }
    if (s.cursor_shown && column == s.cursor_column && row == s.cursor_row)
        for (int32_t y = s.cursor_from; y <= s.cursor_to; ++y)
            std::fill_n(origin + int64_t(y) * s.frame_width, s.cell_width, paldata[a & 15]);
}

// Copies the newest shown or ready frame into the reserved one, so only changed cells need drawing.
// False when there is no earlier frame of this size.
bool copy_previous_frame(display_frame_record &rec) {
    const int32_t prev = display_frame_newest_shown_or_ready();
    if (prev < 0) {
        gui_alert("Text Screen Update: Failed to locate previous frame's data for comparison");
        return false;
    }
    const display_frame_record &p = display_frame[prev];
    // A frame of another size cannot be a base (the cells would not line up): compose in full.
    if (p.width != rec.width || p.height != rec.height || !p.pixels) return false;
    memcpy(rec.pixels, p.pixels, size_t(int64_t(rec.width) * rec.height * 4));
    return true;
}

} // namespace

compose_result display_compose_text_page(const img_struct &page, display_frame_record &rec) {
    const int32_t f = page.font;
    const int32_t fw = fontwidth[f], fh = fontheight[f];
    bool check = screen_last_valid.load() != 0;

    const int64_t cell_bytes = int64_t(page.width) * page.height * 2;
    if (screen_last_size != cell_bytes) {
        auto *fresh = static_cast<uint8_t *>(calloc(size_t(cell_bytes), 1));
        if (!fresh) {
            LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_LIBZV,
                      "Display frame skipped: no memory for %lld bytes of text cells", (long long)cell_bytes);
            return compose_result::failed;
        }
        if (screen_last_size > 1) free(screen_last); // the one-byte start buffer is not ours to free
        screen_last = fresh;
        screen_last_size = cell_bytes;
        check = false;
    }
    if (displayorder_screen.load() == 0 && check) return compose_result::unchanged;

    if (page.palette) {
        page_reads_begin();
        const bool same_palette = check && memcmp(paldata, page.palette, sizeof paldata) == 0;
        page_reads_end();
        if (!same_palette) {
            page_copy(paldata, page.palette, sizeof paldata);
            check = false;
        }
    }

    const uint8_t *cells = page.pixels;
    page_reads_begin();
    bool changed = check && memcmp(screen_last, cells, size_t(cell_bytes)) != 0;
    page_reads_end();

    int32_t cursor_column = page.cursor_column - 1, cursor_row = page.cursor_row - 1;
    if (page.cursor_held == 2 && cursor_row < page.height - 1) {
        ++cursor_row;
        cursor_column = 0;
    }
    const int64_t ticks = frame.load();
    const int32_t blink_phase = text_blink_phase(ticks), cursor_phase = text_blink_phase(ticks);
    const bool cursor_moved = cursor_column != last_cursor_column || cursor_row != last_cursor_row;
    if (check)
        changed =
            changed || blink_phase != last_blink_phase || cursor_phase != last_cursor_phase || cursor_moved;
    else
        changed = true;
    if (!changed) return compose_result::unchanged;

    if (!display_frame_grow(rec)) return compose_result::failed;
    if (check && !copy_previous_frame(rec)) check = false;

    text_frame_setup s{};
    s.frame = display_surface_offset;
    s.frame_width = x_monitor;
    s.font = f;
    s.cell_width = fw;
    s.cell_height = fh;
    s.blink_phase = blink_phase;
    s.cursor_phase = cursor_phase;
    s.cursor_column = cursor_column;
    s.cursor_row = cursor_row;
    s.cursor_shown =
        page.cursor_visible && cursor_phase &&
        cursor_lines(page.cursor_first_line, page.cursor_last_line, fh, &s.cursor_from, &s.cursor_to);

    const bool blink_flipped = blink_phase != last_blink_phase;
    const bool cursor_flipped = cursor_phase != last_cursor_phase;
    for (int32_t row = 0; row < page.height; ++row) {
        for (int32_t column = 0; column < page.width; ++column) {
            const int64_t at = (int64_t(row) * page.width + column) * 2;
            // Only the reads of the cell are overlooked: the drawing below writes into the frame.
            page_reads_begin();
            const uint8_t c = cells[at], a = cells[at + 1];
            page_reads_end();
            if (check && c == screen_last[at] && a == screen_last[at + 1]) {
                const bool redraw = ((a & 0x80) && blink_flipped) ||
                                    (cursor_flipped && column == cursor_column && row == cursor_row) ||
                                    (cursor_moved && column == last_cursor_column && row == last_cursor_row);
                if (!redraw) continue;
            }
            screen_last[at] = c;
            screen_last[at + 1] = a;
            draw_text_cell(s, column, row, c, a);
        }
    }
    last_blink_phase = blink_phase;
    last_cursor_phase = cursor_phase;
    last_cursor_column = cursor_column;
    last_cursor_row = cursor_row;
    return compose_result::finished;
}
