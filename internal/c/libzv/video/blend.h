// Writing single pixels and pixel rectangles of the destination with alpha blending, and the blending
// tables built when the first 32-bit image is made. Program thread; no clipping here (callers clip).
#pragma once

#include <cstdint>

// cblend[(alpha << 16) | (source << 8) | destination]: one blended channel.
extern uint8_t *cblend;
// ablend[(i << 8) | j]: two alphas combined; ablend127/128 are its rows 127 and 128.
extern uint8_t *ablend;
extern uint8_t *ablend127;
extern uint8_t *ablend128;

// Builds the tables once (later calls do nothing).
void init_blend();

// Writes one pixel of the destination: palette images the colour masked; 32-bit images the colour
// itself with blending off, else blended by its alpha.
void pset(int32_t x, int32_t y, uint32_t col);
// As pset, only inside the destination's viewport.
void pset_and_clip(int32_t x, int32_t y, uint32_t col);
// Fills the inclusive pixel rectangle (already inside the destination) as pset would, row by row.
void fast_boxfill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t col);
