// A test fixture for text output: the runtime's start-up screen plus helpers that fill the destination,
// read any of its pixels and compare a character cell with a glyph of the packed built-in tables (not
// the expanded sets the code draws from, so an expansion fault shows too).
#pragma once

#include "runtime_screen.h"

#include "libzv/text/glyph_tables.h"
#include "libzv/text/print.h"

#include <algorithm>
#include <string>

// Opaque colours of 32-bit images.
inline constexpr uint32_t white = 0xFFFFFFFF, black = 0xFF000000, red = 0xFFFF0000;

struct TextScreen : RuntimeScreen {
    // The tool's screen: 800 x 600, 32-bit, font 16.
    void tool_screen() { screen_image(800, 600); }

    static void fill(uint32_t col) {
        img_struct *w = write_page;
        const int64_t n = int64_t(w->width) * w->height;
        if (w->pixel_bytes == 4)
            std::fill_n(reinterpret_cast<uint32_t *>(w->pixels), n, col);
        else
            std::fill_n(w->pixels, n, uint8_t(col));
    }
    // A pixel of a one-byte or 32-bit destination.
    static uint32_t pixel(int32_t x, int32_t y) {
        const img_struct *w = write_page;
        if (w->pixel_bytes == 1) return w->pixels[int64_t(y) * w->width + x];
        return pixel32(x, y);
    }
    // Whether pixel (x, y) of character c's glyph in built-in font f (8, 14 or 16) is ink.
    static bool ink(int32_t f, int32_t c, int32_t y, int32_t x) {
        const uint8_t bits = f == 8 ? glyph_bits_8x8[c][y] : glyph_bits_8x16[c][f == 14 ? y + 1 : y];
        return bits & (0x80 >> x);
    }
    // Pixels of the 8 x 16 cell at (column, row) that differ from glyph c in fg on bg.
    static int cell_mismatches(int32_t column, int32_t row, int32_t c, uint32_t fg = white,
                               uint32_t bg = black) {
        int bad = 0;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 8; ++x)
                bad += pixel((column - 1) * 8 + x, (row - 1) * 16 + y) != (ink(16, c, y, x) ? fg : bg);
        return bad;
    }
    static void set_cursor(int32_t column, int32_t row) {
        write_page->cursor_column = int16_t(column);
        write_page->cursor_row = int16_t(row);
    }
    static void print(const std::string &text, int32_t nl = 0) {
        zvs_print(zvs_new_txt_len(text.data(), int32_t(text.size())), nl);
    }
    static std::string text_of(const zvs *s) {
        return std::string(reinterpret_cast<char *>(s->chars), s->length);
    }
};
