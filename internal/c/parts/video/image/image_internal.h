// The loader's steps, shared between its files and the tests: decoding through the decoder chain,
// scaling, and reducing 32-bit pixels to 8-bit indices with a palette.
#pragma once

#include <cstddef>
#include <cstdint>

// A decoded image: width x height pixels of red, green, blue, alpha bytes from malloc (the receiver
// frees it), the source's component count (only logged) and whether it came from a vector format.
struct decoded_image {
    uint8_t *pixels = nullptr;
    int32_t width = 0, height = 0, components = 0;
    bool is_vector = false;
};

// The upscalers by index: 0 none, 1-3 Super-xBR 2x/3x/4x, 4 MMPX 2x, 5-8 hq2x A/B, hq3x A/B.
constexpr int image_scaler_count = 9;
extern const char *const image_scaler_names[image_scaler_count];
extern const int image_scaler_factors[image_scaler_count];

decoded_image image_decode_from_file(const char *path, int scaler);
decoded_image image_decode_from_memory(const uint8_t *data, size_t size, int scaler);
// Red, green, blue, alpha bytes into 0xAARRGGBB values (blue, green, red, alpha in memory), in place.
void image_convert_channels(uint8_t *pixels, int32_t width, int32_t height);
// Scales img in place by the scaler's factor; on failure the pixels stay as they are.
void image_scale(decoded_image &img, int scaler);

// SVG text (zero-terminated, containing "<svg") rasterised at scale; null when it cannot be.
uint8_t *svg_rasterize(const char *text, size_t size, int scale, int32_t *width, int32_t *height);
// The picture size of an SVG document of this size at scale: the document size truncated, times scale.
// False for a document smaller than a pixel, or a picture beyond the loader's limits.
bool svg_output_size(double document_width, double document_height, int scale, int32_t *width,
                     int32_t *height);

// Indices for pixels of 0xAARRGGBB values with a palette of their exact colours; null when there are
// more than 256.
uint8_t *image_extract_8bpp(const uint32_t *pixels, int32_t width, int32_t height, uint32_t *palette);
// Indices of a dithered 3-3-2 palette, each entry the mean of the colours that fell into it.
uint8_t *image_convert_8bpp(const uint32_t *pixels, int32_t width, int32_t height, uint32_t *palette);
// Maps every index onto the nearest colour of the default 256-colour palette.
void image_remap_palette(uint8_t *indices, int32_t width, int32_t height, const uint32_t *palette);
