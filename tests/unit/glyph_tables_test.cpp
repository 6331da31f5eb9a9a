/*
 * Checks two packed bitmap fonts, 8x8 and 8x16 with one byte a row, and the table from code page
 * 437 codes to Unicode. Glyphs are unpacked into text pictures, which are compared with hand-drawn
 * ones and then serve as the reference for the expansion to one byte per pixel. Hand-drawn cases
 * cover a few codes; the sweeps over all 256 codes catch blanks and duplicates elsewhere.
 */
#include "libzv/text/codepage437.h"
#include "libzv/text/glyph_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// A glyph drawn as text, one string a row, '#' set and '.' clear.
using Picture = std::vector<std::string>;

// Any height but 8 selects the 16-row set. The result points at the glyph's first row; with code 0
// it is also the start of the packed set, which is how the expansion test uses it.
const uint8_t *glyph(int height, int code) {
    return height == 8 ? glyph_bits_8x8[code] : glyph_bits_8x16[code];
}

Picture picture_of(int height, int code) {
    Picture p;
    for (int y = 0; y < height; ++y) {
        std::string row;
        // Bit 7 is the leftmost pixel, so the mask moves right as x grows: a row byte of 0x38
        // becomes "..###...".
        for (int x = 0; x < 8; ++x) row += (glyph(height, code)[y] & (0x80 >> x)) ? '#' : '.';
        p.push_back(row);
    }
    return p;
}

Picture filled(int height, char c) {
    return Picture(height, std::string(8, c));
}

// The picture needs exactly height rows of 8 characters, because the comparison is between whole
// vectors and a missing row counts as a mismatch.
struct GlyphCase {
    int height;
    int code;
    Picture picture;
};

// clang-format off
const GlyphCase glyph_cases[] = {
    {8, 65, { // 'A'
        "..###...",
        ".##.##..",
        "##...##.",
        "#######.",
        "##...##.",
        "##...##.",
        "##...##.",
        "........",
    }},
    {8, 176, { // light shade
        "..#...#.",
        "#...#...",
        "..#...#.",
        "#...#...",
        "..#...#.",
        "#...#...",
        "..#...#.",
        "#...#...",
    }},
    {8, 196, { // horizontal line
        "........",
        "........",
        "........",
        "........",
        "########",
        "........",
        "........",
        "........",
    }},
    {16, 65, { // 'A'
        "........",
        "........",
        "...#....",
        "..###...",
        ".##.##..",
        "##...##.",
        "##...##.",
        "#######.",
        "##...##.",
        "##...##.",
        "##...##.",
        "##...##.",
        "........",
        "........",
        "........",
        "........",
    }},
    {16, 176, { // light shade
        "...#...#",
        ".#...#..",
        "...#...#",
        ".#...#..",
        "...#...#",
        ".#...#..",
        "...#...#",
        ".#...#..",
        "...#...#",
        ".#...#..",
        "...#...#",
        ".#...#..",
        "...#...#",
        ".#...#..",
        "...#...#",
        ".#...#..",
    }},
    {16, 196, { // horizontal line
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "########",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
    }},
    {8, 219, filled(8, '#')}, // full block
    {16, 219, filled(16, '#')}, // full block
    {8, 0, filled(8, '.')}, // null
    {16, 0, filled(16, '.')}, // null
    {8, 32, filled(8, '.')}, // space
    {16, 32, filled(16, '.')}, // space
    {8, 255, filled(8, '.')}, // no-break space
    {16, 255, filled(16, '.')}, // no-break space
};
// clang-format on

TEST(GlyphTables, GlyphsMatchTheirPictures) {
    for (const GlyphCase &c : glyph_cases) {
        EXPECT_EQ(picture_of(c.height, c.code), c.picture) << "8x" << c.height << " glyph " << c.code;
    }
}

// Blanks are 0, 32 and 255 only; every other glyph has ink and differs from all the rest, so a glyph
// copied into the wrong place or a stand-in used twice shows.
TEST(GlyphTables, OnlyTheBlanksRepeat) {
    for (int height : {8, 16}) {
        // A fresh set for each height, since only glyphs of the same size are compared with each
        // other.
        std::set<std::string> seen;
        for (int code = 0; code < 256; ++code) {
            // The length is passed explicitly because rows may be zero bytes, and a string built
            // from the pointer alone would end at the first of them.
            const std::string rows(reinterpret_cast<const char *>(glyph(height, code)), height);
            const bool blank = rows == std::string(height, '\0');
            EXPECT_EQ(blank, code == 0 || code == 32 || code == 255) << "8x" << height << " glyph " << code;
            if (!blank) {
                // insert reports false in second when the same rows were already seen. Blanks stay
                // out of the set, as the three of them are equal.
                EXPECT_TRUE(seen.insert(rows).second) << "8x" << height << " glyph " << code;
            }
        }
    }
}

// Lines of the box-drawing block run to the cell's edges so that neighbouring cells join: the vertical
// line of 179 touches top and bottom, the horizontal line of 196 touches left and right, in both sets.
TEST(GlyphTables, BoxLinesReachTheCellEdges) {
    for (int height : {8, 16}) {
        const uint8_t *vertical = glyph(height, 179);
        for (int y = 0; y < height; ++y)
            EXPECT_EQ(vertical[y], vertical[0]) << "8x" << height << " row " << y;
        // With every row equal to row 0, a nonzero row 0 is enough to show that the line touches
        // both top and bottom.
        EXPECT_NE(vertical[0], 0);
        int across = 0;
        // Only 0xFF counts, as it sets all eight pixels and so reaches both side edges. The number
        // of such rows is left open, but there must be one.
        for (int y = 0; y < height; ++y) across += glyph(height, 196)[y] == 0xFF;
        EXPECT_GE(across, 1) << "8x" << height;
    }
}

TEST(GlyphTables, ExpandGivesOneBytePerPixelLeftmostFirst) {
    uint8_t rows[256 * 2] = {};
    rows[0] = 0x80;       // glyph 0, row 0: leftmost pixel
    rows[1] = 0x01;       // glyph 0, row 1: rightmost pixel
    // Two rows a glyph put glyph 255 at byte 510, the last two bytes of the input.
    rows[2 * 255] = 0xA5; // glyph 255, row 0
    rows[2 * 255 + 1] = 0xFF;
    // The filler 0x77 is neither 0 nor 1, so an output byte that was not written fails the
    // comparisons below.
    std::vector<uint8_t> out(256 * 2 * 8, 0x77);
    expand_glyphs(rows, 2, out.data());

    const uint8_t first[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    // 0xA5 is 10100101 in binary, which gives the first eight values; 0xFF gives the eight ones
    // after it.
    const uint8_t last[16] = {1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(0, std::memcmp(out.data(), first, 16));
    // A glyph takes 2 * 8 = 16 output bytes, so glyph 255 starts at 4080.
    EXPECT_EQ(0, std::memcmp(out.data() + 255 * 16, last, 16));
    // Glyphs 1 to 254 are blank in the input, yet their pixels must be written as 0 and not
    // skipped.
    for (size_t i = 16; i < 255 * 16; ++i) ASSERT_EQ(out[i], 0) << "byte " << i;
}

TEST(GlyphTables, ExpandedSetsMatchThePackedRows) {
    for (int height : {8, 16}) {
        std::vector<uint8_t> out(256 * height * 8);
        expand_glyphs(glyph(height, 0), height, out.data());
        for (int code : {1, 65, 176, 219, 254}) {
            const Picture p = picture_of(height, code);
            // Output runs by glyph, then row, then pixel. For code 65 at height 16, row 2, x 3 the
            // index is (65 * 16 + 2) * 8 + 3 = 8339, the tip of the 'A'.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < 8; ++x)
                    ASSERT_EQ(out[(code * height + y) * 8 + x], p[y][x] == '#' ? 1 : 0)
                        << "8x" << height << " glyph " << code << " at " << x << "," << y;
        }
    }
}

struct CodepageCase {
    int code;
    uint16_t unicode;
};

// Control codes other than 0 map to the symbols drawn for them, such as 1 to the face 0x263A.
// Where one glyph serves two characters a single choice is fixed: 225 is sharp s, not beta, and
// 230 is the micro sign, not mu.
const CodepageCase codepage_cases[] = {
    {0, 0x0000},   {1, 0x263A},   {2, 0x263B},   {7, 0x2022},   {16, 0x25BA},  {17, 0x25C4},  {31, 0x25BC},
    {32, 0x0020},  {65, 0x0041},  {126, 0x007E}, {127, 0x2302}, {128, 0x00C7}, {158, 0x20A7}, {169, 0x2310},
    {176, 0x2591}, {179, 0x2502}, {196, 0x2500}, {205, 0x2550}, {218, 0x250C}, {219, 0x2588}, {224, 0x03B1},
    {225, 0x00DF}, {230, 0x00B5}, {249, 0x2219}, {250, 0x00B7}, {254, 0x25A0}, {255, 0x00A0},
};

TEST(Codepage437, KnownPoints) {
    for (const CodepageCase &c : codepage_cases) {
        EXPECT_EQ(codepage437_unicode_table[c.code], c.unicode) << "code " << c.code;
    }
}

TEST(Codepage437, PrintableAsciiMapsToItself) {
    // Stops before 127, which has a drawn symbol here (0x2302) and so does not map to itself.
    for (int code = 32; code < 127; ++code) EXPECT_EQ(codepage437_unicode_table[code], code);
}

TEST(Codepage437, AllDistinctAndOnlyZeroMapsToZero) {
    std::set<uint16_t> seen;
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(codepage437_unicode_table[code] == 0, code == 0) << "code " << code;
        // Distinct values keep the mapping reversible: a Unicode value leads back to one code at
        // most.
        EXPECT_TRUE(seen.insert(codepage437_unicode_table[code]).second) << "code " << code;
    }
    EXPECT_EQ(seen.size(), 256u);
}

} // namespace
