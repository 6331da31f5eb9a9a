// Font tables and the built-in glyph sets. (A first cut: the font operations arrive with the text
// output work.)
#include "fonts.h"

#include "glyph_tables.h"
#include "images.h"

#include <cstdlib>

// Fills tables indexed by font handle and expands the built-in glyphs to a byte a pixel; selecting
// a font then reads its height there to reset an image's text layout.
int32_t *font = nullptr;
int32_t *fontwidth = nullptr;
int32_t *fontheight = nullptr;
int32_t *fontflags = nullptr;
int32_t lastfont = 48;

uint8_t charset8x8[256 * 64];
// Glyph c starts at c * 128; the 14-row fonts start 8 bytes later, skipping its top row.
uint8_t charset8x16[256 * 128];

void fonts_init() {
    for (int32_t **table : {&font, &fontwidth, &fontheight, &fontflags}) {
        free(*table);
        *table = static_cast<int32_t *>(calloc(49, sizeof(int32_t)));
    }
    lastfont = 48;
    struct {
        int32_t handle, width, height;
    } const builtin[] = {{8, 8, 8}, {9, 16, 8}, {14, 8, 14}, {15, 16, 14}, {16, 8, 16}, {17, 16, 16}};
    for (auto f : builtin) {
        fontwidth[f.handle] = f.width;
        fontheight[f.handle] = f.height;
        fontflags[f.handle] = 16;
    }
}

void charsets_init() {
    expand_glyphs(&glyph_bits_8x8[0][0], 8, charset8x8);
    expand_glyphs(&glyph_bits_8x16[0][0], 16, charset8x16);
    for (uint8_t &b : charset8x8) b = b ? 255 : 0;
    for (uint8_t &b : charset8x16) b = b ? 255 : 0;
}

int32_t selectfont(int32_t f, img_struct *im) {
    im->font = f;
    im->cursor_column = 1;
    im->cursor_row = 1;
    im->print_top_row = 1;
    int32_t rows = im->is_text ? im->height : im->height / fontheight[f];
    // Leaves the last row out of the print area: 400 pixels at font height 16 make 25 rows, so 24;
    // never below 1.
    im->print_bottom_row = int16_t(rows - 1 < 1 ? 1 : rows - 1);
    return 1;
}

void sub__font(int32_t f, int32_t handle, int32_t passed) {
    uint32_t i = resolve_image_handle(handle, passed & 1);
    // Index 0 means no image was resolved, so nothing changes.
    if (i) selectfont(f, &img[i]);
}
