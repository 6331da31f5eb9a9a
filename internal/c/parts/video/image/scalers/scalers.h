// The loader's pixel-art upscalers. Each reads width x height pixels of red, green, blue, alpha bytes
// (rows top to bottom; reads beyond an edge take the nearest edge pixel) and writes the image its
// factor times as wide and as high into dst, which holds that many pixels.
#pragma once

#include <cstdint>

// How hqx decides that two colours differ. A: Stepin's original luma/chroma, alpha ignored. B: the
// BT.601-style luma/chroma of the 32-bit ports, and any difference in alpha counts.
enum class hqx_variant { a, b };

void hq2x_scale(const uint8_t *src, int32_t width, int32_t height, uint8_t *dst, hqx_variant variant);
void hq3x_scale(const uint8_t *src, int32_t width, int32_t height, uint8_t *dst, hqx_variant variant);

void mmpx2_scale(const uint8_t *src, int32_t width, int32_t height, uint8_t *dst);

// Super-xBR works through intermediate images; these return false (after a WARN log line) when one
// cannot be allocated or would exceed the loader's byte limit, and dst is then left unspecified.
bool super_xbr2_scale(const uint8_t *src, int32_t width, int32_t height, uint8_t *dst);
bool super_xbr3_scale(const uint8_t *src, int32_t width, int32_t height, uint8_t *dst);
bool super_xbr4_scale(const uint8_t *src, int32_t width, int32_t height, uint8_t *dst);

// One Super-xBR interpolation step on its own, for tests: the new pixel at the centre of a 4x4 window
// of pixels (row-major) with the edge weights and taps of pass 1 (also used by pass 3) or pass 2.
uint32_t super_xbr_interpolate(const uint32_t window[16], int pass);
