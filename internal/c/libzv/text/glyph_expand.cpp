// Unpacks the built-in glyph tables into one byte a pixel for the text output.
#include "glyph_tables.h"

void expand_glyphs(const uint8_t *rows, int rows_per_glyph, uint8_t *out) {
    const int total = 256 * rows_per_glyph;
    for (int r = 0; r < total; ++r) {
        const uint8_t bits = rows[r];
        for (int x = 0; x < 8; ++x) *out++ = (bits >> (7 - x)) & 1;
    }
}
