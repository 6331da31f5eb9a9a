// What the decoder fuzz targets check of a decode: the input is decoded twice, over memory scribbled
// with a different pattern each time (scribble.h), and both give the same result byte for byte; that
// result is no pixels, or a buffer of the size reported (every byte is read, so a short buffer shows
// under AddressSanitizer) within the target's limits. Anything else aborts with a line saying what.
#pragma once

#include "parts/video/image/decoded_pixels.h"

#include "scribble.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

[[noreturn]] __attribute__((format(printf, 1, 2))) inline void decoder_check_fail(const char *format, ...) {
    std::va_list args;
    va_start(args, format);
    std::fputs("decoder check: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    std::abort();
}

inline void same_value(const char *what, int64_t first, int64_t second) {
    if (first != second)
        decoder_check_fail("the two decodes differ in %s: %lld, then %lld", what,
                           static_cast<long long>(first), static_cast<long long>(second));
}

// Which memory a byte that differs was read from, when it is both passes' pattern of the stack or the
// heap (a byte copied through unchanged, as a palette entry is).
inline const char *scribbled_memory(uint8_t first, uint8_t second) {
    if (first == scribble_passes[0].stack && second == scribble_passes[1].stack)
        return " (the stack patterns: read from stack memory the decoder never wrote)";
    if (first == scribble_passes[0].heap && second == scribble_passes[1].heap)
        return " (the heap patterns: read from an allocation the decoder never wrote)";
    return "";
}

// Compares `count` bytes in elements of `unit` bytes, `row` elements a row (0: no rows, as in a
// palette), and names the first byte that differs by its place.
inline void same_bytes(const char *what, const uint8_t *first, const uint8_t *second, size_t count,
                       size_t unit, size_t row) {
    size_t at = 0;
    while (at < count && first[at] == second[at]) at++;
    if (at == count) return;
    size_t differing = 0;
    for (size_t i = at; i < count; i++) differing += first[i] != second[i];
    size_t element = at / unit;
    char place[96];
    if (row)
        std::snprintf(place, sizeof place, "x %zu, y %zu, byte %zu of the pixel", element % row,
                      element / row, at % unit);
    else
        std::snprintf(place, sizeof place, "entry %zu, byte %zu of it", element, at % unit);
    decoder_check_fail("the two decodes differ in %s byte %zu of %zu (%s): 0x%02X, then 0x%02X%s; %zu bytes "
                       "differ in all",
                       what, at, count, place, first[at], second[at], scribbled_memory(first[at], second[at]),
                       differing);
}

using fuzzed_decoder = uint8_t *(*)(const void *, size_t, int32_t *, int32_t *, int32_t *);

struct decode_result {
    uint8_t *pixels = nullptr;
    int32_t width = -1, height = -1, components = -1;
};

// One decode over memory scribbled for `pass`: the stack fill and the decoder's frames start from this
// function's frame.
inline decode_result decode_scribbled(fuzzed_decoder decode, const uint8_t *data, size_t size, int pass) {
    decode_result r;
    scribble_begin(pass);
    r.pixels = decode(data, size, &r.width, &r.height, &r.components);
    scribble_end();
    return r;
}

// What a target accepts of a result: its source component count and the size of its 4-byte pixels.
struct decode_limits {
    int32_t components_least, components_most;
    uint64_t bytes_most;
};

inline void check_decode(fuzzed_decoder decode, const uint8_t *data, size_t size,
                         const decode_limits &limits) {
    decode_result first = decode_scribbled(decode, data, size, 0);
    decode_result second = decode_scribbled(decode, data, size, 1);
    same_value("whether there are pixels", first.pixels != nullptr, second.pixels != nullptr);
    if (!first.pixels) return;
    same_value("width", first.width, second.width);
    same_value("height", first.height, second.height);
    same_value("component count", first.components, second.components);
    uint64_t bytes = uint64_t(first.width) * uint64_t(first.height) * 4;
    if (first.components < limits.components_least || first.components > limits.components_most ||
        first.width < 0 || first.height < 0 || uint64_t(first.width) > decoded_dimension_max ||
        uint64_t(first.height) > decoded_dimension_max || bytes > limits.bytes_most)
        decoder_check_fail("a result outside the limits: %d x %d, %d components", first.width, first.height,
                           first.components);
    same_bytes("pixel", first.pixels, second.pixels, size_t(bytes), 4, size_t(first.width));
    std::free(first.pixels);
    std::free(second.pixels);
}
