// The loader's own reader for Photoshop files: the merged image of an 8- or 16-bit RGB document, raw or
// PackBits-compressed, as stb_image reads it, but with the white matte of semi-transparent pixels
// removed with the result kept within 0 to 255 (stb_image converts the unclamped value, which for a dark
// pixel of low alpha is far below 0, to a byte) and with 16-bit compressed data decoded sample by sample.
#pragma once

#include "parts/video/image/byte_source.h"

#include <cstdint>

// Whether the data starts with the Photoshop signature "8BPS".
bool is_psd(byte_source &input);

// Red, green, blue, alpha bytes from malloc, width x height pixels, or null after an INFO log line
// "Failed to load PSD: ..." (or the loader's size warning). The components are 4. Reads from the start.
uint8_t *psd_load(byte_source &input, int32_t *width, int32_t *height, int32_t *components);
