/*
 * Checks the conversions between code page 437, UTF-16 and UTF-32 that text drawing relies on. The
 * table is checked in both directions first, then convert_unicode with buffers of the test's own,
 * then convert_text_to_utf16, which picks the input kind from the font and leaves its result in
 * the global unicode16_buf.
 */
#include "libzv/text/fonts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(UnicodeText, CodePage437NameIsTheOneTable) {
    EXPECT_EQ(&codepage437_to_unicode16[0], &codepage437_unicode_table[0]);
}

TEST(UnicodeText, ReverseLookupFindsTheCodePageByte) {
    // A result of 0 stands for code point 0 and also for no match. 0x12591 has the same low 16
    // bits as 0x2591, so it would give 176 if the lookup cut the code point to 16 bits.
    struct Case {
        uint32_t code_point;
        uint8_t byte;
    } const cases[] = {{0x2591, 176}, {0x00E9, 130}, {0x4E00, 0}, {0x263A, 1}, {0x2302, 127},
                       {0x00A0, 255}, {'A', 65},     {0, 0},      {0x12591, 0}};
    for (const Case &k : cases) EXPECT_EQ(unicode_to_cp437(k.code_point), k.byte) << std::hex << k.code_point;
    // Starts at 1 because 0 is also the answer for a code point that isn't found.
    for (int b = 1; b < 256; ++b) EXPECT_EQ(unicode_to_cp437(codepage437_to_unicode16[b]), b);
}

struct ConvertCase {
    int32_t in_kind;
    std::vector<uint8_t> in;
    int32_t out_kind;
    std::vector<uint32_t> out; // the units written, the closing zero included
};

class ConvertUnicode : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertUnicode, WritesOneUnitPerWholeInputUnitAndAZero) {
    const ConvertCase &k = GetParam();
    uint8_t out[64];
    // The filler shows where writing stopped: the byte after the closing zero must still be 0xEE.
    memset(out, 0xEE, sizeof out);
    // Bytes per output unit. The returned length is in bytes and leaves out the closing zero: four
    // expected units at 16 bits give (4 - 1) * 2 = 6.
    const int32_t unit = k.out_kind / 8;
    EXPECT_EQ(convert_unicode(k.in_kind, k.in.data(), int32_t(k.in.size()), k.out_kind, out),
              int32_t(k.out.size() - 1) * unit);
    for (size_t i = 0; i < k.out.size(); ++i) {
        uint32_t u = 0;
        memcpy(&u, out + i * unit, size_t(unit));
        EXPECT_EQ(u, k.out[i]) << "unit " << i;
    }
    EXPECT_EQ(out[k.out.size() * unit], 0xEE); // nothing past the zero
}

// Lengths are in bytes, and a partial last unit is dropped: of the seven bytes in the 32 to 16
// case, four make 0x1F600, cut to 0xF600, and three are left over. Input without a whole unit
// still writes the zero.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ConvertUnicode,
    ::testing::Values(ConvertCase{1, {'A', 1, 176}, 16, {0x41, 0x263A, 0x2591, 0}},
                      ConvertCase{1, {'A', 1, 176}, 32, {0x41, 0x263A, 0x2591, 0}},
                      ConvertCase{16, {0x41, 0, 0x3A, 0x26, 0xFF}, 32, {0x41, 0x263A, 0}}, // odd byte dropped
                      ConvertCase{32, {0x00, 0xF6, 0x01, 0x00, 0x41, 0, 0}, 16, {0xF600, 0}}, // truncated
                      ConvertCase{32, {0x41, 0, 0}, 32, {0}}, ConvertCase{1, {}, 16, {0}}));

TEST(UnicodeText, FontTextIntoTheGrowingUtf16Buffer) {
    fonts_init();
    EXPECT_EQ(convert_text_to_utf16(16, "A\x01", 2), 4);
    EXPECT_GE(unicode16_buf_size, 12);
    const uint16_t want[] = {0x41, 0x263A, 0};
    EXPECT_EQ(memcmp(unicode16_buf, want, sizeof want), 0);

    const std::vector<uint8_t> many(100, 'x');
    EXPECT_EQ(convert_text_to_utf16(16, many.data(), 100), 200);
    // Four bytes for each character and four more: 100 * 4 + 4 = 404, as 2 * 4 + 4 = 12 above.
    EXPECT_EQ(unicode16_buf_size, 404);

    fontflags[40] = 32; // a font of Unicode code points: n counts 32-bit characters
    const uint32_t code_points[] = {0x4E00, 0x1F600};
    EXPECT_EQ(convert_text_to_utf16(40, code_points, 2), 4);
    const uint16_t want32[] = {0x4E00, 0xF600, 0};
    EXPECT_EQ(memcmp(unicode16_buf, want32, sizeof want32), 0);
    EXPECT_EQ(convert_text_to_utf16(0, "A", 1), 2); // font 0 is never Unicode
    fonts_init();
}

} // namespace
