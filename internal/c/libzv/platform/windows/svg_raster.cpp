// SVG documents rasterised through nanosvg: 96 dots per inch, an output of the document's size truncated
// to whole pixels times the scale, straight red, green, blue, alpha bytes (nanosvg unpremultiplies and
// gives fully transparent pixels the colour of their visible neighbours itself). Documents are parsed
// from memory; nanosvg never reads other files.
#include "parts/video/image/decoded_pixels.h"
#include "parts/video/image/image_internal.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#define NANOSVG_IMPLEMENTATION
#define NANOSVGRAST_IMPLEMENTATION
#include <nanosvg.h>
#include <nanosvgrast.h>

namespace {

uint8_t *render(NSVGimage *image, int scale, int32_t *out_width, int32_t *out_height) {
    int32_t w = 0, h = 0;
    if (!svg_output_size(image->width, image->height, scale, &w, &h)) return nullptr;
    decoded_pixels out = allocate_decoded_pixels(uint64_t(w), uint64_t(h));
    if (!out) return nullptr;
    NSVGrasterizer *rasterizer = nsvgCreateRasterizer();
    if (!rasterizer) return nullptr;
    // nanosvg clears the buffer before it draws.
    nsvgRasterize(rasterizer, image, 0, 0, float(scale), out.get(), w, h, w * 4);
    nsvgDeleteRasterizer(rasterizer);
    *out_width = w;
    *out_height = h;
    return out.release();
}

} // namespace

uint8_t *svg_rasterize(const char *text, size_t size, int scale, int32_t *width, int32_t *height) {
    // The parser writes into the text it reads: a copy of its own, zero-terminated.
    std::string copy(text, size);
    NSVGimage *image = nsvgParse(copy.data(), "px", 96.0f);
    if (!image) return nullptr;
    uint8_t *pixels = render(image, scale, width, height);
    nsvgDelete(image);
    return pixels;
}
