// Writing single pixels and pixel rectangles of the destination with alpha blending, and the blending
// tables: made when the first 32-bit image is, the channel table's rows filled when their alpha first
// blends. Program thread; no clipping here (callers clip).
#pragma once

#include <cstdint>

// cblend[(alpha << 16) | (source << 8) | destination]: one blended channel. Its 64 KB row of an alpha
// holds its values once cblend_row(alpha) has run; blending runs it first, so most programs (the tool
// among them) never fill or even touch the 16 MB.
extern uint8_t *cblend;
// ablend[(i << 8) | j]: two alphas combined; ablend127/128 are its rows 127 and 128.
extern uint8_t *ablend;
extern uint8_t *ablend127;
extern uint8_t *ablend128;

// Makes the tables once (later calls do nothing): ablend filled, cblend reserved with no row filled.
void init_blend();
// The row of cblend for this alpha, filled first if it was not yet. The tables must exist.
const uint8_t *cblend_row(uint32_t alpha);
// Whether the row of this alpha is filled; for tests.
bool cblend_row_filled(uint32_t alpha);
// For tests: every row counts as unfilled again and holds stray bytes until cblend_row fills it anew.
void cblend_rows_reset_for_tests();

// Writes one pixel of the destination: palette images the colour masked; 32-bit images the colour
// itself with blending off, else blended by its alpha.
void pset(int32_t x, int32_t y, uint32_t col);
// As pset, only inside the destination's viewport.
void pset_and_clip(int32_t x, int32_t y, uint32_t col);
// Fills the inclusive pixel rectangle (already inside the destination) as pset would, row by row.
void fast_boxfill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t col);
