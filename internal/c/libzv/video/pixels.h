// Reading pixels of the source image, the pixel-set statements and rectangle fills in the program's
// coordinates (viewport and world window), the viewport and world-window statements, and clearing.
// Program thread.
#pragma once

#include "images.h"
#include "libzv/src/strings/number_text.h"

#include <cstddef>
#include <cstdint>

// Maps a coordinate pair through the image's coordinate state to a pixel (ties to even).
void map_coordinates(const img_struct *im, float x, float y, int32_t *px, int32_t *py);

// Every form of func_point, out of line.
double func_point_general(float x, float y, int32_t passed);
// bit 0 of passed: read the source's pixel at (x, y) (-1 outside the viewport); clear: the graphics
// cursor query with selector x. Inline for the tool's loop, which reads every pixel of a 32-bit image in
// plain pixel coordinates: that case is mapped, bounds-checked and fetched here.
inline double func_point(float x, float y, int32_t passed) {
    const img_struct *im = read_page;
    if (!(passed & 1) || im->coord_mode != 0 || im->pixel_bytes != 4) return func_point_general(x, y, passed);
    // Plain pixel coordinates always come with the whole image as the viewport (setting a viewport
    // leaves coord_mode 0, and only a whole-image viewport returns to it), so the bounds are the size;
    // negative values wrap to large ones.
    const uint32_t px = uint32_t(round_to_int32(x)), py = uint32_t(round_to_int32(y));
    if (px >= im->width || py >= im->height) return -1;
    const uint32_t *cells = reinterpret_cast<const uint32_t *>(im->pixels);
    return cells[size_t(py) * im->width + px];
}
// The raw cell of the source at (x, y), no checks.
uint32_t point(int32_t x, int32_t y);
// passed bit 0 relative, bit 1 colour given.
void sub_pset(float x, float y, uint32_t col, int32_t passed);
void sub_preset(float x, float y, uint32_t col, int32_t passed);
// passed bit 0 coordinates, 1 absolute, 2 fill, 3 border.
void zvg_sub_view(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t fillcolor, uint32_t bordercolor,
                  int32_t passed);
// Takes the viewport off im, as the viewport statement without corners does: the whole image with
// origin (0, 0), and a world window in force stretched over it.
void view_whole_image(img_struct *im);
// passed bit 0 coordinates, bit 1 screen orientation (y grows downwards).
void zvg_sub_window(float x1, float y1, float x2, float y2, int32_t passed);
// A rectangle in the program's coordinates, clipped to the destination's viewport.
void zv32_boxfill(float x1, float y1, float x2, float y2, uint32_t col);
// passed bit 0 method, bit 1 colour.
void sub_cls(int32_t method, uint32_t col, int32_t passed);
// passed bits 0-1 as sub_cls, bit 2 another destination.
void sub_clsDest(int32_t method, uint32_t col, int32_t dest, int32_t passed);
