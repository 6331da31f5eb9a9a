// The pixel buffers the image decoders hand to the loader, and the size limit every decoder result
// keeps to, so that a few crafted header bytes can never ask for gigabytes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

// Image records hold 16-bit sizes; anything larger could never be loaded anyway.
constexpr uint64_t decoded_dimension_max = 65535;
// Fuzzing builds lower this to stay inside the fuzzer's memory budget.
#ifndef ZV_DECODED_BYTES_MAX
#define ZV_DECODED_BYTES_MAX 2147483647
#endif
constexpr uint64_t decoded_bytes_max = ZV_DECODED_BYTES_MAX;

// Decoded pixels come from malloc (as stb_image's do) because the loader releases them with free.
struct free_deleter {
    void operator()(void *p) const { std::free(p); }
};
using decoded_pixels = std::unique_ptr<uint8_t, free_deleter>;

// Whether a width x height image of 4-byte pixels is within the limits; when it is not, logs WARN
// "Image too large (W x H)".
bool decoded_size_allowed(uint64_t width, uint64_t height);

// An uninitialised buffer of width x height 4-byte pixels, or null after a WARN log line: too large,
// or the allocation failed ("Failed to allocate N bytes"). An empty image still gets a buffer.
decoded_pixels allocate_decoded_pixels(uint64_t width, uint64_t height);
