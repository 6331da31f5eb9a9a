// Number text: integers through std::to_chars, floating values through the C library's exact
// conversions (a scientific rendering decides the digits, a fixed-point rendering prints the decimal
// form). The scratch buffers live on the stack, so any thread may format numbers.
#include "libzv/src/strings/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The two variants of the floating-point text.
struct float_style {
    const char *scientific;  // the first rendering: sign, d.ddd…, E, exponent sign, exponent digits
    int32_t significant;     // digits of that rendering
    bool reround;            // a last digit 9 means rendering again with one digit fewer
    int32_t max_exponent;    // decimal form only up to this exponent…
    int32_t min_exp_minus_d; // …and while exponent − digits stays at or above this
    bool two_digit_precision;
    char exponent_letter;
};

constexpr float_style single_style{"% .6E", 7, false, 6, -8, false, 'E'};
constexpr float_style double_style{"% .15E", 16, true, 15, -17, true, 'D'};

// A scientific rendering with its exponent made three digits long. Finite values only: the text is at
// most 1 + 1 + 1 + 15 + 1 + 1 + 3 characters.
struct scientific_text {
    char text[32];
    int32_t significant; // mantissa digits: text[1], then text[3] onwards
    int32_t exponent_at; // index of the exponent's sign
};

void render_scientific(scientific_text &s, const char *format, int32_t significant, double x) {
    int n = std::snprintf(s.text, sizeof s.text, format, x);
    s.significant = significant;
    s.exponent_at = significant + 3;
    if (n - (s.exponent_at + 1) == 2) { // two exponent digits: make them three
        s.text[s.exponent_at + 4] = '\0';
        s.text[s.exponent_at + 3] = s.text[s.exponent_at + 2];
        s.text[s.exponent_at + 2] = s.text[s.exponent_at + 1];
        s.text[s.exponent_at + 1] = '0';
    }
}

// The k-th significant digit (from 1) of the rendering.
char mantissa_digit(const scientific_text &s, int32_t k) {
    return k == 1 ? s.text[1] : s.text[k + 1];
}

int32_t non_finite_text(char *out, double x) {
    const char *text = std::isnan(x) ? " nan" : x < 0 ? "-inf" : " inf";
    std::memcpy(out, text, 5);
    return 4;
}

int32_t floating_text(char *out, double x, const float_style &style) {
    if (!std::isfinite(x)) return non_finite_text(out, x);
    scientific_text s;
    render_scientific(s, style.scientific, style.significant, x);
    // A last digit 9 would show the binary value's noise (0.7999999999999999): one digit fewer
    // rounds it away, and the exponent follows that rounding (9.999999999999999e20 becomes 1e21).
    if (style.reround && mantissa_digit(s, style.significant) == '9')
        render_scientific(s, "% .14E", style.significant - 1, x);

    int32_t digits = s.significant;
    while (digits > 0 && mantissa_digit(s, digits) == '0') digits--;
    if (digits == 0) { // zero of either sign
        std::memcpy(out, " 0", 3);
        return 2;
    }
    const char *e_text = s.text + s.exponent_at;
    int32_t magnitude = (e_text[1] - '0') * 100 + (e_text[2] - '0') * 10 + (e_text[3] - '0');
    int32_t exponent = e_text[0] == '-' ? -magnitude : magnitude;

    if (exponent <= style.max_exponent && exponent - digits >= style.min_exp_minus_d) {
        // The decimals that count; the conditions keep this between 0 and 16 (double) or 7 (float). The
        // integer part always prints in full, so a second rendering at exponent 15 still shows 16 digits.
        int32_t precision = digits - exponent - 1;
        if (precision < 0) precision = 0;
        char func_str_fmt[16];
        int32_t f = 0;
        func_str_fmt[f++] = '%';
        func_str_fmt[f++] = ' ';
        func_str_fmt[f++] = '.';
        if (style.two_digit_precision) func_str_fmt[f++] = static_cast<char>('0' + precision / 10);
        func_str_fmt[f++] = static_cast<char>('0' + precision % 10);
        func_str_fmt[f++] = 'f';
        func_str_fmt[f] = '\0';
        int n = std::snprintf(out, number_text_room, func_str_fmt, x);
        if (out[1] == '0') { // below 1 in magnitude: no leading zero
            std::memmove(out + 1, out + 2, static_cast<size_t>(n) - 1);
            n--;
        }
        return n;
    }

    int32_t n = 0;
    out[n++] = s.text[0];
    out[n++] = s.text[1];
    if (digits > 1) {
        out[n++] = '.';
        std::memcpy(out + n, s.text + 3, static_cast<size_t>(digits) - 1);
        n += digits - 1;
    }
    out[n++] = style.exponent_letter;
    out[n++] = e_text[0];
    if (magnitude >= 100) out[n++] = e_text[1];
    out[n++] = e_text[2];
    out[n++] = e_text[3];
    out[n] = '\0';
    return n;
}

// Integer digits after an optional leading space.
template <typename T> int32_t integer_text(char *out, T v, bool space) {
    char *p = out;
    if (space) *p++ = ' ';
    p = std::to_chars(p, out + number_text_room - 1, v).ptr;
    *p = '\0';
    return static_cast<int32_t>(p - out);
}

template <typename T> int32_t signed_text(char *out, T v) {
    return integer_text(out, v, v >= 0);
}

// %G in the given precision, then the exponent letter swapped for the type's own.
template <typename T>
int32_t general_text(char *out, T v, int32_t digits, int32_t passed, int32_t max_digits, char letter) {
    if (passed & 1) {
        if (digits < 0) {
            out[0] = '\0';
            return number_text_bad_digits;
        }
        if (digits == 0) digits = 1;
        if (digits > max_digits) digits = max_digits;
    } else {
        digits = max_digits;
    }
    char room[32];
    int n;
    if constexpr (std::is_same_v<T, long double>)
        n = std::snprintf(room, sizeof room, "%.*LG", static_cast<int>(digits), v);
    else
        n = std::snprintf(room, sizeof room, "%.*G", static_cast<int>(digits), static_cast<double>(v));
    // The capped precisions keep every value within 27 characters (long double: -d.<18 digits>E-dddd);
    // the check stands guard all the same.
    if (n < 0 || n > 31) {
        out[0] = '\0';
        return number_text_too_long;
    }
    if (letter != 'E') {
        if (char *e = std::strrchr(room, 'E')) *e = letter;
    }
    std::memcpy(out, room, static_cast<size_t>(n) + 1);
    return n;
}

} // namespace

int32_t number_text(char *out, int64_t v) {
    return signed_text(out, v);
}
int32_t number_text(char *out, int32_t v) {
    return signed_text(out, v);
}
int32_t number_text(char *out, int16_t v) {
    return signed_text(out, static_cast<int32_t>(v));
}
int32_t number_text(char *out, int8_t v) {
    return signed_text(out, static_cast<int32_t>(v));
}
int32_t number_text(char *out, uint64_t v) {
    return integer_text(out, v, true);
}
int32_t number_text(char *out, uint32_t v) {
    return integer_text(out, v, true);
}
int32_t number_text(char *out, uint16_t v) {
    return integer_text(out, static_cast<uint32_t>(v), true);
}
int32_t number_text(char *out, uint8_t v) {
    return integer_text(out, static_cast<uint32_t>(v), true);
}

int32_t number_text(char *out, float v) {
    return floating_text(out, static_cast<double>(v), single_style);
}
int32_t number_text(char *out, double v) {
    return floating_text(out, v, double_style);
}
int32_t number_text(char *out, long double v) {
    // Beyond the double range this rounds to infinity (or the largest double), as the FPU does.
    return floating_text(out, static_cast<double>(v), double_style);
}

int32_t number_text_plain(char *out, int64_t v) {
    return integer_text(out, v, false);
}
int32_t number_text_plain(char *out, int32_t v) {
    return integer_text(out, v, false);
}
int32_t number_text_plain(char *out, int16_t v) {
    return integer_text(out, static_cast<int32_t>(v), false);
}
int32_t number_text_plain(char *out, int8_t v) {
    return integer_text(out, static_cast<int32_t>(v), false);
}
int32_t number_text_plain(char *out, uint64_t v) {
    return integer_text(out, v, false);
}
int32_t number_text_plain(char *out, uint32_t v) {
    return integer_text(out, v, false);
}
int32_t number_text_plain(char *out, uint16_t v) {
    return integer_text(out, static_cast<uint32_t>(v), false);
}
int32_t number_text_plain(char *out, uint8_t v) {
    return integer_text(out, static_cast<uint32_t>(v), false);
}

int32_t number_text_plain(char *out, float v, int32_t digits, int32_t passed) {
    return general_text(out, static_cast<double>(v), digits, passed, 7, 'E');
}
int32_t number_text_plain(char *out, double v, int32_t digits, int32_t passed) {
    return general_text(out, v, digits, passed, 16, 'D');
}
int32_t number_text_plain(char *out, long double v, int32_t digits, int32_t passed) {
    return general_text(out, v, digits, passed, 19, 'F');
}

// The SSE conversion rounds in the MXCSR mode and answers 0x80000000 for NaN and for anything out of
// range, which is exactly the result wanted.
int32_t round_to_int32(double x) {
#if defined(__x86_64__)
    return _mm_cvtsd_si32(_mm_set_sd(x));
#else
    double r = std::rint(x);
    return r >= -2147483648.0 && r <= 2147483647.0 ? static_cast<int32_t>(r) : INT32_MIN;
#endif
}

int64_t round_to_int64(long double x) {
    constexpr long double two_63 = 9223372036854775808.0L;
    constexpr uint64_t bit_63 = uint64_t(1) << 63;
    // Rounded first (in the current mode), range-checked after, so the cast only sees integers it holds.
    if (x > 9223372036854775807.0L) {
        // Exact for x below 2^64; above it the difference stays at or beyond 2^63 and is refused.
        long double r = std::rint(x - two_63);
        if (!(r < two_63)) return static_cast<int64_t>(bit_63);
        return static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(r)) | bit_63);
    }
    long double r = std::rint(x);
    if (r >= -two_63 && r < two_63) return static_cast<int64_t>(r);
    return static_cast<int64_t>(bit_63); // below the range, or not a number
}
