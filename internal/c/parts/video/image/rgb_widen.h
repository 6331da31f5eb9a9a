// Widening 3-byte red, green, blue pixels to the runtime's 4-byte 0xAARRGGBB values, opaque, in the
// same buffer: a decoder that can deliver 3 bytes a pixel then never needs a second full-size buffer.
#pragma once

#include <cstddef>
#include <cstdint>

// rgb holds n pixels of red, green, blue bytes at its start and has room for n * 4 bytes; afterwards it
// holds n values 0xFF000000 | red << 16 | green << 8 | blue, little-endian.
void widen_rgb_to_runtime_order(uint8_t *rgb, size_t n);
