// The text of numbers as the runtime prints them, and the rounding conversions from floating values to
// integers. Plain character buffers only: the string temporaries (zvs_str, zvs__tostr) wrap these.
#pragma once

#include <cmath>
#include <cstdint>
#if defined(__x86_64__)
#include <xmmintrin.h>
#endif
#include <type_traits>

// Room a caller provides for every function below: 32 characters and the terminating zero.
constexpr int32_t number_text_room = 33;

// Text of a number with its sign position: a space before non-negative values (and before zero of either
// sign), a minus sign otherwise; unsigned values always begin with a space. Writes the zero-terminated
// text into out (number_text_room bytes) and returns its length (at most 23 characters).
// Floating values choose between plain decimal and exponent notation (letter E for float, D for double)
// with 7 (float) or 16 (double) significant digits; a long double is first rounded to double. Infinite
// values give " inf" or "-inf", not-a-number gives " nan".
int32_t number_text(char *out, int64_t v);
int32_t number_text(char *out, int32_t v);
int32_t number_text(char *out, int16_t v);
int32_t number_text(char *out, int8_t v);
int32_t number_text(char *out, uint64_t v);
int32_t number_text(char *out, uint32_t v);
int32_t number_text(char *out, uint16_t v);
int32_t number_text(char *out, uint8_t v);
int32_t number_text(char *out, float v);
int32_t number_text(char *out, double v);
int32_t number_text(char *out, long double v);

// Error results of number_text_plain; the caller raises the runtime error and yields an empty string.
constexpr int32_t number_text_bad_digits = -5; // a negative digit count was given (error 5)
constexpr int32_t number_text_too_long = -51;  // the text would not fit 31 characters (error 51)

// Text of a number without a sign position (a minus sign only for negative values). Writes the
// zero-terminated text into out (number_text_room bytes) and returns its length, or one of the error
// results above with out set to the empty string.
// The floating forms take a significant-digit count that counts only when bit 0 of passed is set:
// 0 means 1, and it is capped at 7 (float), 16 (double) or 19 (long double), the default when not
// given. Exponents are written with E (float), D (double) or F (long double).
int32_t number_text_plain(char *out, int64_t v);
int32_t number_text_plain(char *out, int32_t v);
int32_t number_text_plain(char *out, int16_t v);
int32_t number_text_plain(char *out, int8_t v);
int32_t number_text_plain(char *out, uint64_t v);
int32_t number_text_plain(char *out, uint32_t v);
int32_t number_text_plain(char *out, uint16_t v);
int32_t number_text_plain(char *out, uint8_t v);
int32_t number_text_plain(char *out, float v, int32_t digits, int32_t passed);
int32_t number_text_plain(char *out, double v, int32_t digits, int32_t passed);
int32_t number_text_plain(char *out, long double v, int32_t digits, int32_t passed);

// int64_t is long on LP64 and long long on LLP64 (Windows, where long has 32 bits); the other of the two
// is a type of its own that would match no overload better than another. These forward it to the 64-bit
// forms, which hold every value of either.
using number_text_other_long = std::conditional_t<std::is_same_v<int64_t, long>, long long, long>;
using number_text_other_ulong =
    std::conditional_t<std::is_same_v<uint64_t, unsigned long>, unsigned long long, unsigned long>;
inline int32_t number_text(char *out, number_text_other_long v) {
    return number_text(out, static_cast<int64_t>(v));
}
inline int32_t number_text(char *out, number_text_other_ulong v) {
    return number_text(out, static_cast<uint64_t>(v));
}
inline int32_t number_text_plain(char *out, number_text_other_long v) {
    return number_text_plain(out, static_cast<int64_t>(v));
}
inline int32_t number_text_plain(char *out, number_text_other_ulong v) {
    return number_text_plain(out, static_cast<uint64_t>(v));
}

// Nearest integer in the current rounding mode (ties to even in the runtime's mode). A value outside
// the signed 32-bit range, or not a number, gives INT32_MIN. The float form is inline: pixel reads
// convert two coordinates per call.
inline int32_t round_to_int32(float x) {
#if defined(__x86_64__)
    // The SSE conversion rounds in the MXCSR mode and answers 0x80000000 for NaN and for anything out of
    // range, which is exactly the result wanted.
    return _mm_cvtss_si32(_mm_set_ss(x));
#else
    float r = std::rint(x);
    return r >= -2147483648.0f && r < 2147483648.0f ? static_cast<int32_t>(r) : INT32_MIN;
#endif
}
int32_t round_to_int32(double x);
// Nearest integer in the current x87 rounding mode, as a 64-bit pattern: values above INT64_MAX and
// below 2^64 give their unsigned pattern (2^63 is taken off, the rest rounded, bit 63 set); a value
// outside both ranges, or not a number, gives the pattern with only bit 63 set.
int64_t round_to_int64(long double x);
