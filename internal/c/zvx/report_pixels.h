// The report's per-pixel work as the routine inlines it: a pixel value read by func_point stored into the
// unsigned 32-bit colour variable, the channel bytes of a colour, and the 0-255 average of a channel.
// Header-only so the unit tests check the very code the routine runs.
#pragma once

#include <cstdint>

// The low 32 bits of the x87 rounding conversion (widen to 80 bits, round to an unsigned 64-bit pattern)
// for every value func_point returns when it reads a pixel: a whole number from 0 to 2^32 - 1, or -1
// outside the image. Whole numbers convert exactly, so truncation gives the same bits without loading
// the x87 unit per pixel; -1 becomes 0xFFFFFFFF as the 64-bit pattern of -1 does.
inline uint32_t pixel_value_to_ulong(double v) {
    return uint32_t(uint64_t(int64_t(v)));
}

inline uint32_t red_of(uint32_t c) {
    return (c >> 16) & 255;
}
inline uint32_t green_of(uint32_t c) {
    return (c >> 8) & 255;
}
inline uint32_t blue_of(uint32_t c) {
    return c & 255;
}

// A channel's 0-255 average: the 64-bit sum and count divided in x87 extended precision (the program
// thread's control word gives a 64-bit significand), the quotient rounded once to a double. The rounding
// to 64 bits and then to 53 can differ in the last place from a division done in double alone.
inline double channel_average(int64_t sum, int64_t count) {
    long double q = static_cast<long double>(sum) / static_cast<long double>(count);
    return static_cast<double>(q);
}
