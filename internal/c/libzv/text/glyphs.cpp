// The built-in glyph sets expanded to one byte a pixel, and the drawing of one character at the
// destination's text cursor: a character cell on text images, glyph pixels through pset on graphics
// images. Also the advance width of a character.
#include "font_library.h"
#include "fonts.h"
#include "glyph_tables.h"
#include "libzv/video/blend.h"
#include "libzv/video/images.h"

#include <algorithm>

uint8_t charset8x8[256 * 64];
uint8_t charset8x16[256 * 128];

namespace {

constexpr uint8_t ink = 255;
constexpr int32_t flag_unicode = 32;

void expand_to_ink(const uint8_t *rows, int rows_per_glyph, uint8_t *out) {
    expand_glyphs(rows, rows_per_glyph, out);
    for (int64_t i = 0; i < int64_t(256) * rows_per_glyph * 8; ++i) out[i] = out[i] ? ink : 0;
}

// The character byte and its attribute (low nibble foreground, bits 4-6 background, bit 7 blink from
// foreground colours 16 to 31).
void put_text_cell(img_struct *w, int32_t c) {
    if (w->cursor_row < 1 || w->cursor_row > w->height || w->cursor_column < 1 || w->cursor_column > w->width)
        return;
    const uint32_t f = w->default_color, b = w->background_color;
    uint8_t *cell = w->pixels + ((int64_t(w->cursor_row) - 1) * w->width + w->cursor_column - 1) * 2;
    cell[0] = uint8_t(c);
    cell[1] = uint8_t(b * 16 + (f & 15) + (f & 16) * 8);
}

// The first glyph row of character c in built-in font f, or null for fonts that draw no glyph here.
const uint8_t *builtin_glyph(int32_t f, uint8_t c) {
    if (f == 8) return charset8x8 + c * 64;
    if (f == 14) return charset8x16 + c * 128 + 8; // the 8 x 16 glyph without its top row
    if (f == 16) return charset8x16 + c * 128;
    return nullptr;
}

} // namespace

void charsets_init() {
    expand_to_ink(&glyph_bits_8x8[0][0], 8, charset8x8);
    expand_to_ink(&glyph_bits_8x16[0][0], 16, charset8x16);
}

void printchr(int32_t c) {
    img_struct *w = write_page;
    if (w->is_text) {
        put_text_cell(w, c);
        return;
    }
    const int32_t f = w->font;
    // Loaded fonts would be rendered by the font library, which loads none.
    if (f < 0 || f >= 32) return;
    const uint8_t *glyph = builtin_glyph(f, uint8_t(c));
    if (!glyph) return;
    const int64_t fw = fontwidth[f], h = fontheight[f];
    const int64_t x0 = (w->cursor_column - 1) * (fw ? fw : 1);
    const int64_t y0 = (w->cursor_row - 1) * h;
    // Only the part of the cell inside the image is drawn: pset itself does not clip.
    const int64_t xa = std::max<int64_t>(x0, 0), xb = std::min<int64_t>(x0 + 8, w->width);
    const int64_t ya = std::max<int64_t>(y0, 0), yb = std::min<int64_t>(y0 + h, w->height);
    const bool draw_ink = w->print_mode != 2, draw_background = w->print_mode != 1;
    const uint32_t fg = w->default_color, bg = w->background_color;
    for (int64_t y = ya; y < yb; ++y) {
        const uint8_t *row = glyph + (y - y0) * 8;
        for (int64_t x = xa; x < xb; ++x) {
            if (row[x - x0]) {
                if (draw_ink) pset(int32_t(x), int32_t(y), fg);
            } else if (draw_background) {
                pset(int32_t(x), int32_t(y), bg);
            }
        }
    }
}

int32_t chrwidth(uint32_t c) {
    const int32_t f = write_page->font;
    if (fontwidth[f]) return fontwidth[f];
    if (fontflags[f] & flag_unicode) return FontPrintWidthUTF32(font[f], &c, 1);
    const uint8_t byte = uint8_t(c);
    return FontPrintWidthASCII(font[f], &byte, 1);
}
