// Pixel access shared by the upscalers: a pixel as one 32-bit word (red in the low byte, alpha in the
// high byte, whatever the machine's byte order) and reads clamped to the image's edges.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

inline uint32_t load_pixel(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void store_pixel(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}
// Channel 0 red, 1 green, 2 blue, 3 alpha.
inline int channel(uint32_t v, int c) {
    return int(v >> (8 * c)) & 0xFF;
}

// An image of 4-byte pixels whose reads outside it land on the nearest edge pixel.
struct clamped_image {
    const uint8_t *pixels;
    int32_t width, height;

    int32_t clamp_x(int64_t x) const { return int32_t(std::clamp<int64_t>(x, 0, width - 1)); }
    int32_t clamp_y(int64_t y) const { return int32_t(std::clamp<int64_t>(y, 0, height - 1)); }
    const uint8_t *row(int64_t y) const { return pixels + size_t(clamp_y(y)) * size_t(width) * 4; }
    uint32_t at(int64_t x, int64_t y) const { return load_pixel(row(y) + size_t(clamp_x(x)) * 4); }
};

// The byte offset of pixel (x, y) in an image width pixels wide.
inline size_t pixel_offset(int64_t x, int64_t y, int64_t width) {
    return size_t((y * width + x) * 4);
}
