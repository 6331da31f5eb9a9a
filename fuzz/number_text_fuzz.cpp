// libFuzzer target for number text: the input bytes, taken in turn as a double, a float, an 80-bit long
// double, a 64-bit integer, a digit count and its passed flags, go through every text form and rounding
// conversion. The texts must fit their room, carry the sign position where they should, and a finite
// value's text must read back as the value rounded to the digits the rules keep.
//
// Built and run by tools/fuzz.
#include "libzv/src/strings/number_text.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Takes the next n bytes of the input, zeros once it runs out.
struct reader {
    const uint8_t *data;
    size_t size;
    void take(void *to, size_t n) {
        std::memset(to, 0, n);
        size_t k = n < size ? n : size;
        std::memcpy(to, data, k);
        data += k;
        size -= k;
    }
};

void check(bool ok) {
    if (!ok) std::abort();
}

void check_signed_text(const char *out, int32_t n) {
    check(n >= 2 && n <= 32 && static_cast<size_t>(n) == std::strlen(out));
    check(out[0] == ' ' || out[0] == '-');
}

// x rounded to 16 (or, when that shows a last 9, 15) or to 7 significant digits; second tells whether
// the rendering with one digit fewer was used and its exponent is 15.
struct rounding {
    double value;
    bool rerounded_at_15;
};
rounding rounded(double x, int significant, bool reround) {
    char r[64];
    std::snprintf(r, sizeof r, "%.*E", significant - 1, x);
    int last = x < 0 ? significant + 1 : significant;
    bool again = reround && r[last] == '9';
    if (again) std::snprintf(r, sizeof r, "%.*E", significant - 2, x);
    return {std::strtod(r, nullptr), again && std::atoi(std::strchr(r, 'E') + 1) == 15};
}

// A finite value's text reads back as the value rounded to the digits it shows: the kept significant
// digits in exponent form, its decimals in decimal form. Those agree, but for a second rendering at
// exponent 15, whose decimal form still shows all 16 integer digits.
void check_reads_back(char *out, double x, int significant, bool reround, char letter) {
    if (!std::isfinite(x)) return;
    char *e = std::strchr(out, letter);
    if (e) *e = 'E';
    double read_back = std::strtod(out, nullptr);
    rounding want = rounded(x, significant, reround);
    if (!e) {
        const char *point = std::strchr(out, '.');
        int decimals = point ? static_cast<int>(std::strlen(point + 1)) : 0;
        char fixed[400];
        std::snprintf(fixed, sizeof fixed, "%.*f", decimals, x);
        check(read_back == std::strtod(fixed, nullptr));
        if (want.rerounded_at_15) return;
    }
    check(read_back == (want.value == 0 ? 0.0 : want.value));
}

void check_plain(const char *out, int32_t n, int32_t digits, int32_t passed) {
    if ((passed & 1) && digits < 0) {
        check(n == number_text_bad_digits && out[0] == '\0');
        return;
    }
    check(n > 0 && n <= 31 && static_cast<size_t>(n) == std::strlen(out));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    reader in{data, size};
    double d;
    float f;
    long double ld;
    int64_t i;
    int32_t digits;
    uint8_t passed;
    in.take(&d, sizeof d);
    in.take(&f, sizeof f);
    in.take(&ld, 10); // the x87 format's bytes; the rest of the object stays zero
    in.take(&i, sizeof i);
    in.take(&digits, sizeof digits);
    in.take(&passed, sizeof passed);

    char out[number_text_room];
    check_signed_text(out, number_text(out, d));
    check_reads_back(out, d, 16, true, 'D');
    check_signed_text(out, number_text(out, f));
    check_reads_back(out, f, 7, false, 'E');
    int32_t n = number_text(out, ld);
    check_signed_text(out, n);
    char as_double[number_text_room];
    check(number_text(as_double, static_cast<double>(ld)) == n && std::strcmp(out, as_double) == 0);

    check_signed_text(out, number_text(out, i));
    check_signed_text(out, number_text(out, static_cast<int32_t>(i)));
    check_signed_text(out, number_text(out, static_cast<int16_t>(i)));
    check_signed_text(out, number_text(out, static_cast<int8_t>(i)));
    check_signed_text(out, number_text(out, static_cast<uint64_t>(i)));
    check(out[0] == ' ');
    check_signed_text(out, number_text(out, static_cast<uint32_t>(i)));
    check_signed_text(out, number_text(out, static_cast<uint16_t>(i)));
    check_signed_text(out, number_text(out, static_cast<uint8_t>(i)));
    check_plain(out, number_text_plain(out, i), 0, 0);
    check_plain(out, number_text_plain(out, static_cast<uint64_t>(i)), 0, 0);
    check_plain(out, number_text_plain(out, static_cast<int8_t>(i)), 0, 0);

    check_plain(out, number_text_plain(out, f, digits, passed), digits, passed);
    check_plain(out, number_text_plain(out, d, digits, passed), digits, passed);
    check_plain(out, number_text_plain(out, ld, digits, passed), digits, passed);

    volatile int64_t sink = round_to_int32(f);
    sink = round_to_int32(d);
    sink = round_to_int64(ld);
    (void)sink;
    return 0;
}
