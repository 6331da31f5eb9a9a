// What every decoder fuzz target checks of a decode: no pixels, or a buffer of the size reported
// (every byte is read, so a short buffer shows under AddressSanitizer) within the decoders' limits,
// with 4 components. Anything else aborts.
#pragma once

#include "parts/video/image/decoded_pixels.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using fuzzed_decoder = uint8_t *(*)(const void *, size_t, int32_t *, int32_t *, int32_t *);

inline void check_decode(fuzzed_decoder decode, const uint8_t *data, size_t size) {
    int32_t width = -1, height = -1, components = -1;
    uint8_t *pixels = decode(data, size, &width, &height, &components);
    if (!pixels) return;
    if (components != 4 || width < 0 || height < 0 || uint64_t(width) > decoded_dimension_max ||
        uint64_t(height) > decoded_dimension_max ||
        uint64_t(width) * uint64_t(height) * 4 > decoded_bytes_max)
        std::abort();
    volatile uint8_t sink = 0;
    for (size_t i = 0, n = size_t(width) * size_t(height) * 4; i < n; i++) sink = sink ^ pixels[i];
    std::free(pixels);
}
