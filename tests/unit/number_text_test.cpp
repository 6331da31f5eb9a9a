#include "libzv/src/strings/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Returns the form with a sign position: a blank or '-' comes first.
template <typename T> std::string text(T v) {
    char out[number_text_room];
    // Filled with a visible character so that a zero byte left on the stack by chance cannot pass
    // for the terminator number_text has to write.
    std::memset(out, 'x', sizeof out);
    int32_t n = number_text(out, v);
    EXPECT_EQ(n, static_cast<int32_t>(std::strlen(out)));
    return out;
}

// The integer form, without the leading blank that text gives for values that are not negative.
template <typename T> std::string plain(T v) {
    char out[number_text_room];
    int32_t n = number_text_plain(out, v);
    EXPECT_EQ(n, static_cast<int32_t>(std::strlen(out)));
    return out;
}

// Result code and text of the floating _tostr forms.
struct plain_result {
    // The length of the text, or number_text_bad_digits, in which case the text is empty.
    int32_t code;
    std::string text;
    bool operator==(const plain_result &) const = default;
};
// digits counts only if passed is not zero; otherwise the type's own count is used, and even a
// negative digits is accepted.
template <typename T> plain_result plain(T v, int32_t digits, int32_t passed) {
    char out[number_text_room];
    // With this filling, the empty text expected for a bad digit count proves that the function
    // wrote a terminator on that path too.
    std::memset(out, 'x', sizeof out);
    int32_t code = number_text_plain(out, v, digits, passed);
    return {code, out};
}

// Has to be in the namespace of plain_result, where GoogleTest finds it by argument-dependent
// lookup and uses it to show both fields when a comparison fails.
void PrintTo(const plain_result &r, std::ostream *os) {
    *os << r.code << " \"" << r.text << '"';
}

// got is computed while the table is being built, so the conversions of a table have run before
// its first comparison.
struct text_case {
    std::string got;
    const char *want;
};

void expect_all(const std::initializer_list<text_case> &cases) {
    int row = 0;
    for (const text_case &c : cases) EXPECT_EQ(c.got, c.want) << "row " << row++;
}

// Digits are rounded to 16 places, and once more to 15 if the last one is a 9: 0.1 + 0.7 gives
// 7.999999999999999E-01, then 8.00000000000000E-01, and prints as .8. A long double beyond the
// range of double turns into inf, and one too small for it into 0.
TEST(NumberText, DoubleValuesPrintWithSignPosition) {
    expect_all({
        {text(127.5), " 127.5"},
        {text(0.5), " .5"},
        {text(1.0 / 3), " .3333333333333333"},
        {text(2.0 / 3), " .6666666666666666"},
        {text(255.0), " 255"},
        {text(-0.25), "-.25"},
        {text(0.0), " 0"},
        {text(-0.0), " 0"},
        {text(100.0), " 100"},
        {text(1e15), " 1000000000000000"},
        {text(1e16), " 1D+16"},
        {text(123456789012345678.0), " 1.234567890123457D+17"},
        {text(1e-5), " .00001"},
        {text(1e-16), " .0000000000000001"},
        {text(1e-17), " 1D-17"},
        {text(1.5e-300), " 1.5D-300"},
        {text(0.1 + 0.7), " .8"},
        {text(0.1 + 0.2), " .3"},
        {text(0.9999999999999999), " 1"},
        {text(127.50196078431372), " 127.5019607843137"},
        {text(1234567.25), " 1234567.25"},
        // A second rendering at exponent 15 decides the form, but the integer digits print in full.
        {text(8999999999999999.0), " 8999999999999999"},
        {text(1234567890123459.0), " 1234567890123459"},
        {text(99.99999999999999), " 100"},
        // Edge cases around the worked values.
        {text(2.5), " 2.5"},
        {text(800.0), " 800"},
        {text(-5.0), "-5"},
        {text(9.999999999999999e20), " 1D+21"},
        {text(-1e-17), "-1D-17"},
        {text(1e99), " 1D+99"},
        {text(1e100), " 1D+100"},
        {text(1e-100), " 1D-100"},
        {text(-1.25e-5), "-.0000125"},
        {text(DBL_MAX), " 1.797693134862316D+308"},
        {text(-DBL_TRUE_MIN), "-4.940656458412465D-324"},
        {text(inf), " inf"},
        {text(-inf), "-inf"},
        {text(nan), " nan"},
        {text(-nan), " nan"},
        // Long double: rounded to double first.
        {text(1.0L / 3), " .3333333333333333"},
        {text(0.1L), " .1"},
        {text(-1e400L), "-inf"},
        {text(LDBL_TRUE_MIN), " 0"},
    });
}

// Seven digits, the letter E and no second rounding. 1e6f is the last power of ten written out and
// 1e7f needs an exponent; on the small side the change lies between 1e-7f and 1e-8f.
TEST(NumberText, FloatValuesPrintWithSevenDigits) {
    expect_all({
        {text(127.5f), " 127.5"},
        {text(1.0f / 3), " .3333333"},
        {text(1e6f), " 1000000"},
        {text(1e7f), " 1E+07"},
        {text(1.5e-10f), " 1.5E-10"},
        {text(3.14159265f), " 3.141593"},
        {text(-0.0f), " 0"},
        {text(0.1f), " .1"},
        {text(1e-7f), " .0000001"},
        {text(1e-8f), " 1E-08"},
        {text(-2.5f), "-2.5"},
        {text(FLT_MAX), " 3.402823E+38"},
        {text(std::numeric_limits<float>::infinity()), " inf"},
        {text(std::numeric_limits<float>::quiet_NaN()), " nan"},
    });
}

// The smallest values are the delicate rows: 9223372036854775808 does not fit in int64_t, so
// simply negating INT64_MIN would overflow. The LL and ULL rows cover long long, a type distinct
// from int64_t where that is long.
TEST(NumberText, IntegersOfEveryWidth) {
    expect_all({
        {text(int64_t{800}), " 800"},
        {text(int64_t{-5}), "-5"},
        {text(INT64_MIN), "-9223372036854775808"},
        {text(INT64_MAX), " 9223372036854775807"},
        {text(INT32_MIN), "-2147483648"},
        {text(INT32_MAX), " 2147483647"},
        {text(int16_t{INT16_MIN}), "-32768"},
        {text(int16_t{INT16_MAX}), " 32767"},
        {text(int8_t{INT8_MIN}), "-128"},
        {text(int8_t{INT8_MAX}), " 127"},
        {text(int32_t{0}), " 0"},
        {text(UINT64_MAX), " 18446744073709551615"},
        {text(uint64_t{0}), " 0"},
        {text(UINT32_MAX), " 4294967295"},
        {text(uint16_t{UINT16_MAX}), " 65535"},
        {text(uint8_t{UINT8_MAX}), " 255"},
        {text(-7LL), "-7"},
        {text(7ULL), " 7"},
    });
    // The same limits without the sign position: a '-' remains, a blank does not.
    expect_all({
        {plain(INT64_MIN), "-9223372036854775808"},
        {plain(INT64_MAX), "9223372036854775807"},
        {plain(int32_t{-1}), "-1"},
        {plain(int16_t{INT16_MIN}), "-32768"},
        {plain(int8_t{INT8_MIN}), "-128"},
        {plain(int8_t{0}), "0"},
        {plain(UINT64_MAX), "18446744073709551615"},
        {plain(UINT32_MAX), "4294967295"},
        {plain(uint16_t{UINT16_MAX}), "65535"},
        {plain(uint8_t{UINT8_MAX}), "255"},
        {plain(-7LL), "-7"},
    });
}

// Unless a count is given, float shows up to 7 digits, double 16 and long double 19, and larger
// counts are capped there; the exponent letters are E, D and F. Unlike number_text, this form
// keeps the zero before the point and writes INF in capitals. A given count of 0 works as 1, so
// 2.0 / 3 becomes 0.7, and a negative one is refused.
TEST(NumberTextPlain, DigitCountsAndExponentLetters) {
    const struct {
        plain_result got, want;
    } cases[] = {
        {plain(1.0f / 3, 0, 0), {9, "0.3333333"}},  // not given: 7
        {plain(1.0f / 3, 3, 1), {5, "0.333"}},      // given
        {plain(1.0f / 3, 0, 1), {3, "0.3"}},        // 0 taken as 1
        {plain(1.0f / 3, 40, 1), {9, "0.3333333"}}, // capped at 7
        {plain(1.0f / 3, -1, 0), {9, "0.3333333"}}, // a count not given is not checked
        {plain(1e10f, 0, 0), {5, "1E+10"}},
        {plain(-2.5f, 0, 0), {4, "-2.5"}},
        {plain(1.0 / 3, 0, 0), {18, "0.3333333333333333"}},
        {plain(1.0 / 3, 99, 3), {18, "0.3333333333333333"}},
        {plain(2.0 / 3, 0, 1), {3, "0.7"}},
        {plain(1e20, 0, 0), {5, "1D+20"}},
        {plain(1.5e-300, 2, 1), {8, "1.5D-300"}},
        {plain(0.0001, 0, 0), {6, "0.0001"}},
        {plain(1.0L / 3, 0, 0), {21, "0.3333333333333333333"}},
        {plain(1.0L / 3, 25, 1), {21, "0.3333333333333333333"}},
        {plain(1e100L, 0, 0), {6, "1F+100"}},
        {plain(-1.234567890123456789e-4000L, 0, 0), {27, "-1.234567890123456789F-4000"}},
        {plain(inf, 0, 0), {3, "INF"}},
        {plain(1.0f, -1, 1), {number_text_bad_digits, ""}},
        {plain(1.0, -5, 1), {number_text_bad_digits, ""}},
        {plain(1.0L, INT32_MIN, 1), {number_text_bad_digits, ""}},
    };
    int row = 0;
    for (const auto &c : cases) EXPECT_EQ(c.got, c.want) << "row " << row++;
}

// With the capped counts the longest text is 27 characters (a negative long double with 19 digits and
// a four-digit exponent), so the 31-character limit is never reached.
TEST(NumberTextPlain, LongestTextsStayWithinTheRoom) {
    // Chosen for length: the largest and smallest magnitudes need a four-digit exponent, and the
    // last two carry 19 digits in a text without an exponent. They are negative so that the sign
    // takes its place too.
    const long double extremes[] = {-LDBL_MAX, -LDBL_MIN, -LDBL_TRUE_MIN, -1.2345678901234567891e-4L,
                                    -1.2345678901234567891e18L};
    int32_t longest = 0;
    for (long double v : extremes) {
        plain_result r = plain(v, 19, 1);
        ASSERT_GT(r.code, 0) << r.text;
        EXPECT_EQ(r.code, static_cast<int32_t>(r.text.size()));
        longest = std::max(longest, r.code);
    }
    // Sign 1, digits 19, point 1 and an exponent part like "F-4951" 6, together 27. By the same
    // sum a double reaches 1 + 16 + 1 + 5 = 23 and a float 1 + 7 + 1 + 4 = 13.
    EXPECT_EQ(longest, 27);
    EXPECT_EQ(plain(-LDBL_TRUE_MIN, 0, 0), (plain_result{27, "-3.645199531882474603F-4951"}));
    EXPECT_EQ(plain(-DBL_TRUE_MIN, 0, 0).code, 23);
    EXPECT_EQ(plain(-FLT_TRUE_MIN, 0, 0).code, 13);
}

// What the text must say, worked out from the C library's scientific rendering of x.
struct expectation {
    double value; // x rounded to the digits shown
    // 0 only if the value is zero, since all its digits are then stripped.
    int digits;   // significant digits up to the last non-zero one
    int exponent; // decimal exponent of the rounded value
    bool reround; // the second rendering was used
};

expectation expect_for(double x, int significant, bool reround_rule) {
    char r[64];
    // Rendering the absolute value keeps the first digit at index 0 and the point at index 1,
    // which the index below and the removal of the point rely on.
    std::snprintf(r, sizeof r, "%.*E", significant - 1, std::fabs(x));
    expectation e{};
    // For 16 digits, index 0 holds the first, index 1 the point and index 16 the last.
    if (reround_rule && r[significant] == '9') { // r = d.ddd…: the last digit sits at index significant
        significant--;
        std::snprintf(r, sizeof r, "%.*E", significant - 1, std::fabs(x));
        e.reround = true;
    }
    e.value = std::copysign(std::strtod(r, nullptr), x);
    const char *letter = std::strchr(r, 'E');
    // Read only now, because the second rendering can raise it: 99.99999999999999 goes from
    // 9.999999999999999E+01 to 1.00000000000000E+02.
    e.exponent = std::atoi(letter + 1);
    std::string mantissa(r, static_cast<size_t>(letter - r));
    mantissa.erase(1, 1); // the point
    while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
    e.digits = static_cast<int>(mantissa.size());
    return e;
}

// The rules in which the double and float texts differ, so that check_text can serve both.
struct variant {
    int significant;
    bool reround;
    // A rounded value with a larger exponent is written with an exponent.
    int max_exponent;
    // Lower limit for the exponent minus the number of digits, so a small number with many digits
    // changes to the exponent form earlier than one with few.
    int min_exp_minus_d;
    char letter;
};
// 1e15 is written out and 1e16 is not. 1e-16 has exponent -16 and one digit, -17 in all, and is
// still written out; 1e-17 comes to -18 and gets an exponent.
constexpr variant double_variant{16, true, 15, -17, 'D'};
constexpr variant float_variant{7, false, 6, -8, 'E'};

// Returns whether the second rendering was used.
bool check_text(double x, const std::string &t, const variant &v) {
    // Hexadecimal shows the exact value, so a failing random input can be reproduced.
    SCOPED_TRACE(testing::Message() << "value " << std::hexfloat << x << " text \"" << t << '"');
    expectation e = expect_for(x, v.significant, v.reround);
    EXPECT_LE(t.size(), 32u);
    // Zero has no digits to compare, and -0.0 must lose its sign as well.
    if (e.digits == 0) {
        EXPECT_EQ(t, " 0");
        return e.reround;
    }
    EXPECT_EQ(t[0], x < 0 ? '-' : ' ');
    std::string parsed = t;
    size_t letter = parsed.find(v.letter);
    // strtod skips the leading blank and accepts a missing zero before the point, but it does not
    // know the letter D.
    if (letter != std::string::npos) parsed[letter] = 'E';
    double read_back = std::strtod(parsed.c_str(), nullptr);

    bool decimal = e.exponent <= v.max_exponent && e.exponent - e.digits >= v.min_exp_minus_d;
    // Checks both ways: an exponent where the number should be written out is as wrong as the
    // reverse.
    EXPECT_EQ(letter == std::string::npos, decimal);
    if (decimal) {
        // The fixed-point rendering keeps every integer digit: after a second rendering at exponent 15
        // the text shows the unit digit that rendering dropped (8999999999999999).
        char fixed[64];
        // The places needed for the remaining digits: 1234567.25 has 9 digits and exponent 6, so 9
        // - 6 - 1 = 2. For 100 the sum is 1 - 2 - 1 = -2, raised to 0.
        std::snprintf(fixed, sizeof fixed, "%.*f", std::max(e.digits - e.exponent - 1, 0), x);
        EXPECT_EQ(read_back, std::strtod(fixed, nullptr));
        // At exponent 15 a second rendering has dropped the unit digit that the text still shows,
        // so the two values may differ there.
        if (!(e.reround && e.exponent == 15)) {
            EXPECT_EQ(read_back, e.value);
        }
        // A fraction starts with the point, as in " .5".
        EXPECT_NE(t[1], '0');
        // Only texts with a point are tested for a closing zero, since whole numbers such as "
        // 100" may end in one.
        if (t.find('.') != std::string::npos) {
            EXPECT_NE(t.back(), '0');
            EXPECT_NE(t.back(), '.');
        }
    } else if (letter != std::string::npos) {
        EXPECT_EQ(read_back, e.value);
        std::string mantissa = t.substr(1, letter - 1);
        // A one-digit mantissa has no point to remove, as in " 1D+16".
        if (mantissa.size() > 1) mantissa.erase(1, 1);
        EXPECT_EQ(static_cast<int>(mantissa.size()), e.digits);
        // Takes off the letter and the exponent's sign: " 1.5D-300" has size 9 and its letter at
        // 4, which leaves 3.
        size_t exponent_digits = t.size() - letter - 2;
        EXPECT_EQ(exponent_digits, std::abs(e.exponent) < 100 ? 2u : 3u);
    }
    return e.reround;
}

TEST(NumberTextProperty, RandomDoublesReadBackAsTheirRoundedDigits) {
    // The fixed seed gives the same bit patterns in each run, so a failure can be repeated.
    std::mt19937_64 rng(20240611);
    int rerounded = 0, decimal = 0;
    auto check = [&](double x) {
        std::string t = text(x);
        // check_text returns true if the second rendering was used, which adds 1.
        rerounded += check_text(x, t, double_variant);
        decimal += t.find('D') == std::string::npos;
    };
    for (int i = 0; i < 100000; i++) { // any finite bit pattern
        // Random bits spread over the whole exponent range, so these values mostly take the
        // exponent form; infinities and NaNs are left out because the expectation is built from
        // digits.
        uint64_t bits = rng();
        double x;
        std::memcpy(&x, &bits, sizeof x);
        if (std::isfinite(x)) check(x);
    }
    std::uniform_int_distribution<int> power(0, 40), small(1, 1000);
    for (int i = 0; i < 100000; i++) { // short decimals and their sums, where the last digit goes astray
        double a = static_cast<double>(rng() % 100000000000000000ull) / std::pow(10.0, power(rng));
        double b = static_cast<double>(small(rng)) / std::pow(10.0, power(rng) % 6);
        // Odd i takes a, a quotient with up to 17 digits above the line. Of the even ones, i % 4
        // == 2 takes the sum a + b and the others the negative of b + 0.1.
        check(i % 2 ? a : (i % 4 ? a + b : -(b + 0.1)));
    }
    // These floors guard the test itself: if the inputs hardly ever reached the second rendering
    // or the written-out form, the checks above would pass without testing them.
    EXPECT_GT(rerounded, 10000);
    EXPECT_GT(decimal, 50000);
}

TEST(NumberTextProperty, RandomFloatsReadBackAsTheirRoundedDigits) {
    std::mt19937 rng(20240611);
    for (int i = 0; i < 100000; i++) {
        uint32_t bits = rng();
        float x;
        std::memcpy(&x, &bits, sizeof x);
        // A float widens to double exactly, so the expectation is built from the same value that
        // text converts.
        if (std::isfinite(x)) check_text(x, text(x), float_variant);
        // Uses the same bits again for short decimals: up to 8 digits, one more than a float text
        // shows, divided by up to 10^14. The result is finite, so it needs no test.
        float y = static_cast<float>(bits % 100000000u) / std::pow(10.0f, static_cast<float>(bits % 15u));
        check_text(y, text(y), float_variant);
    }
}

// INT32_MIN stands both for the true -2147483648 and for a value that cannot be converted. What
// counts is the rounded value: 2147483647.4 still fits, 2147483647.5 ties to the even 2^31 and
// does not, and -2147483647.6 rounds to the lowest value that fits.
TEST(RoundConversion, ToInt32TiesToEvenAndRefusesTheOutOfRange) {
    const struct {
        double x;
        int32_t want;
    } cases[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.5, -4},
        {0.5, 0},
        {1.5, 2},
        {-0.4, 0},
        {1e6 + 0.6, 1000001},
        {2147483647.0, INT32_MAX},
        {2147483647.4, INT32_MAX},
        {2147483647.5, INT32_MIN}, // rounds to 2^31
        {-2147483648.0, INT32_MIN},
        {-2147483647.6, -2147483648},
        {-2147483649.0, INT32_MIN},
        {1e300, INT32_MIN},
        {inf, INT32_MIN},
        {-inf, INT32_MIN},
        {nan, INT32_MIN},
    };
    for (const auto &c : cases) EXPECT_EQ(round_to_int32(c.x), c.want) << c.x;

    // The neighbour of 2^31 among the floats is 128 lower, so there are no fractions near this
    // limit as there are for double.
    const struct {
        float x;
        int32_t want;
    } float_cases[] = {
        {2.5f, 2},
        {3.5f, 4},
        {-2.5f, -2},
        {2147483520.0f, 2147483520}, // the largest float below 2^31
        {2147483648.0f, INT32_MIN},
        {-2147483648.0f, INT32_MIN},
        {-3e9f, INT32_MIN},
        {std::numeric_limits<float>::quiet_NaN(), INT32_MIN},
        {std::numeric_limits<float>::infinity(), INT32_MIN},
    };
    for (const auto &c : float_cases) EXPECT_EQ(round_to_int32(c.x), c.want) << c.x;
}

// Accepts values from -2^63 up to 2^64 - 1 after rounding. Those above INT64_MAX come back as the
// bit pattern of the unsigned number, so the signed result is negative.
TEST(RoundConversion, ToInt64GivesSignedOrUnsignedPatterns) {
    // Also the correct result for 2^63 and for -2^63, so the pattern alone does not tell a caller
    // that the conversion failed.
    constexpr uint64_t only_bit_63 = uint64_t(1) << 63;
    const struct {
        // The rows next to 2^63 need the 64-bit mantissa of the x87 long double: as a double,
        // 9223372036854775806.5 would already be 2^63 before the call.
        long double x;
        uint64_t want;
    } cases[] = {
        {4294967295.0L, 4294967295u},
        {1e19L, 10000000000000000000u},
        {2.5L, 2},
        {3.5L, 4},
        {-2.5L, static_cast<uint64_t>(-2)},
        {9223372036854775807.0L, INT64_MAX},
        {9223372036854775806.5L, 9223372036854775806u},
        {9223372036854775807.5L, 9223372036854775808u}, // ties to the even 2^63
        {9223372036854775808.0L, 9223372036854775808u},
        {18446744073709551615.0L, UINT64_MAX},
        {18446744073709551616.0L, only_bit_63},
        {-9223372036854775808.0L, static_cast<uint64_t>(INT64_MIN)},
        {-9223372036854775809.0L, only_bit_63},
        {1e30L, only_bit_63},
        {-1e30L, only_bit_63},
        {std::numeric_limits<long double>::infinity(), only_bit_63},
        {-std::numeric_limits<long double>::infinity(), only_bit_63},
        {std::numeric_limits<long double>::quiet_NaN(), only_bit_63},
    };
    // The cast to uint64_t lets one table hold signed and unsigned expectations, as it compares
    // bit patterns.
    for (const auto &c : cases)
        EXPECT_EQ(static_cast<uint64_t>(round_to_int64(c.x)), c.want) << static_cast<double>(c.x);
}

} // namespace
