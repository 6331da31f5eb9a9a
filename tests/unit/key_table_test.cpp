// The key table against the PC keyboard BIOS codes of a US keyboard, typed in from the BIOS's published
// lists rather than taken from the table file.
#include "libzv/keyboard/key_table.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Compares rows of key_table with expected values written out by hand, column by column. Rows 0 to
// 255 are characters, 256 to 511 two-byte codes and 512 to 527 the keypad codes from 100256.
// Column 0 holds the row's identity, 1 the scan code, 2 to 5 the plain, Shift, Ctrl and Alt
// results, and 6 and 9 Num Lock without and with Shift. A sample of the character rows is checked
// in full; the remaining tests walk whole ranges, so a stray value in an unused cell is caught
// too.
struct row_codes {
    uint32_t code, scan, plain, shift, ctrl, alt;
};

// Column 0 is left to the callers, because the identity is not the row's own code for capital
// letters.
void expect_row(int row, const row_codes &w, const char *what) {
    const uint32_t *r = key_table[row];
    EXPECT_EQ(r[1], w.scan) << what << " scan";
    EXPECT_EQ(r[2], w.plain) << what << " plain";
    EXPECT_EQ(r[3], w.shift) << what << " shift";
    EXPECT_EQ(r[4], w.ctrl) << what << " ctrl";
    EXPECT_EQ(r[5], w.alt) << what << " alt";
}

TEST(KeyTable, TwoByteRows) {
    const row_codes rows[] = {
        {0x3B00, 59, 0x3B00, 0x5400, 0x5E00, 0x6800}, {0x3C00, 60, 0x3C00, 0x5500, 0x5F00, 0x6900},
        {0x3D00, 61, 0x3D00, 0x5600, 0x6000, 0x6A00}, {0x3E00, 62, 0x3E00, 0x5700, 0x6100, 0x6B00},
        {0x3F00, 63, 0x3F00, 0x5800, 0x6200, 0x6C00}, {0x4000, 64, 0x4000, 0x5900, 0x6300, 0x6D00},
        {0x4100, 65, 0x4100, 0x5A00, 0x6400, 0x6E00}, {0x4200, 66, 0x4200, 0x5B00, 0x6500, 0x6F00},
        {0x4300, 67, 0x4300, 0x5C00, 0x6600, 0x7000}, {0x4400, 68, 0x4400, 0x5D00, 0x6700, 0x7100},
        {0x4700, 71, 0x4700, 0x4700, 0x7700, 0x9700}, {0x4800, 72, 0x4800, 0x4800, 0x8D00, 0x9800},
        {0x4900, 73, 0x4900, 0x4900, 0x8400, 0x9900}, {0x4B00, 75, 0x4B00, 0x4B00, 0x7300, 0x9B00},
        {0x4D00, 77, 0x4D00, 0x4D00, 0x7400, 0x9D00}, {0x4F00, 79, 0x4F00, 0x4F00, 0x7500, 0x9F00},
        {0x5000, 80, 0x5000, 0x5000, 0x9100, 0xA000}, {0x5100, 81, 0x5100, 0x5100, 0x7600, 0xA100},
        {0x5200, 82, 0x5200, 0x5200, 0x9200, 0xA200}, {0x5300, 83, 0x5300, 0x5300, 0x9300, 0xA300},
        {0x8500, 87, 0x8500, 0x8500, 0x8900, 0x8B00}, {0x8600, 88, 0x8600, 0x8600, 0x8A00, 0x8C00},
    };
    std::set<int> with_codes;
    for (const row_codes &w : rows) {
        // The high byte selects the row: 0x3B00 gives 59 + 256 = 315.
        const int row = int(w.code >> 8) + 256;
        with_codes.insert(row);
        EXPECT_EQ(key_table[row][0], w.code);
        // The temporary string lives until the call returns, so the pointer is valid for as long
        // as expect_row uses it.
        expect_row(row, w, std::to_string(w.code).c_str());
    }
    // Every other two-byte row is its identity alone.
    for (int row = 256; row < 512; row++) {
        if (with_codes.count(row)) continue;
        EXPECT_EQ(key_table[row][0], uint32_t(row - 256) * 256) << row;
        // The scan code column is zero here as well, which is why the intake tests see 0xFF00 (row
        // 511) typed as a bare extended code with nothing sent to the port queue.
        for (int col = 1; col < 10; col++) EXPECT_EQ(key_table[row][col], 0u) << row << " col " << col;
    }
}

// The plain and Shift columns mostly repeat the character itself, since it arrives with Shift
// already applied: Shift+1 looks up the row of '!', not that of '1'. Tab has no shifted character
// and so needs its own Shift value, 0x0F00. A 0 means that the combination types nothing.
TEST(KeyTable, CharacterRowsSample) {
    const row_codes rows[] = {
        {'a', 30, 'a', 'a', 1, 0x1E00},
        {'A', 30, 'A', 'A', 1, 0x1E00},
        {'z', 44, 'z', 'z', 26, 0x2C00},
        {'M', 50, 'M', 'M', 13, 0x3200},
        {'1', 2, '1', '1', 0, 0x7800},
        {'!', 2, '!', '!', 0, 0x7800},
        {'2', 3, '2', '2', 0x0300, 0x7900},
        {'@', 3, '@', '@', 0x0300, 0x7900},
        {'3', 4, '3', '3', 0, 0x7A00},
        {'6', 7, '6', '6', 30, 0x7D00},
        {'^', 7, '^', '^', 30, 0x7D00},
        {'*', 9, '*', '*', 0, 0x7F00},
        {'9', 10, '9', '9', 0, 0x8000},
        {'(', 10, '(', '(', 0, 0x8000},
        {'0', 11, '0', '0', 0, 0x8100},
        {')', 11, ')', ')', 0, 0x8100},
        {'-', 12, '-', '-', 31, 0x8200},
        {'_', 12, '_', '_', 31, 0x8200},
        {'=', 13, '=', '=', 0, 0x8300},
        {'+', 13, '+', '+', 0, 0x8300},
        {'[', 26, '[', '[', 27, 0x1A00},
        {'{', 26, '{', '{', 27, 0x1A00},
        {']', 27, ']', ']', 29, 0x1B00},
        {'}', 27, '}', '}', 29, 0x1B00},
        {';', 39, ';', ';', 0, 0x2700},
        {':', 39, ':', ':', 0, 0x2700},
        {'\'', 40, '\'', '\'', 0, 0x2800},
        {'"', 40, '"', '"', 0, 0x2800},
        {'`', 41, '`', '`', 0, 0x2900},
        {'~', 41, '~', '~', 0, 0x2900},
        {'\\', 43, '\\', '\\', 28, 0x2B00},
        {'|', 43, '|', '|', 28, 0x2B00},
        {',', 51, ',', ',', 0, 0x3300},
        {'<', 51, '<', '<', 0, 0x3300},
        {'.', 52, '.', '.', 0, 0x3400},
        {'>', 52, '>', '>', 0, 0x3400},
        {'/', 53, '/', '/', 0, 0x3500},
        {'?', 53, '?', '?', 0, 0x3500},
        {8, 14, 8, 8, 127, 0x0E00},
        {9, 15, 9, 0x0F00, 0x9400, 0},
        {13, 28, 13, 13, 10, 0},
        {27, 1, 27, 27, 27, 0},
        {' ', 57, ' ', ' ', ' ', 0},
    };
    for (const row_codes &w : rows) {
        const std::string what = "row " + std::to_string(w.code);
        expect_row(int(w.code), w, what.c_str());
        // Both cases of a letter share the lower-case identity, so row 65 ('A') must hold 65 + 32
        // = 97. Other rows hold their own number.
        const uint32_t identity = w.code >= 'A' && w.code <= 'Z' ? w.code + 32 : w.code;
        EXPECT_EQ(key_table[w.code][0], identity) << what;
    }
}

TEST(KeyTable, RowsNoKeyTypesCarryOnlyTheirIdentity) {
    for (int row = 0; row < 256; row++) {
        const bool typed = row == 8 || row == 9 || row == 13 || row == 27 || (row >= 32 && row <= 126);
        // Comparing the two truth values catches errors both ways: a typed character that lacks a
        // scan code and an untyped one that has one. Row 200 is untyped, and the intake tests see
        // it buffered with scan code 0.
        EXPECT_EQ(key_table[row][1] != 0, typed) << row;
        if (typed) continue;
        EXPECT_EQ(key_table[row][0], uint32_t(row));
        for (int col = 2; col < 10; col++) EXPECT_EQ(key_table[row][col], 0u) << row << " col " << col;
    }
}

// For the digits and the point, Num Lock swaps the plain and Shift results: keypad 0 gives 0x5200
// plain and 48 with Shift, but 48 and 0x5200 with Num Lock on. The operators and Enter give the
// same character in those four columns.
TEST(KeyTable, KeypadRows) {
    struct {
        uint32_t scan, plain, shift, ctrl, alt, numlock, numlock_shift;
    } rows[] = {
        {82, 0x5200, 48, 0x9200, 0, 48, 0x5200}, {79, 0x4F00, 49, 0x7500, 0, 49, 0x4F00},
        {80, 0x5000, 50, 0x9100, 0, 50, 0x5000}, {81, 0x5100, 51, 0x7600, 0, 51, 0x5100},
        {75, 0x4B00, 52, 0x7300, 0, 52, 0x4B00}, {76, 0x4C00, 53, 0x8F00, 0, 53, 0x4C00},
        {77, 0x4D00, 54, 0x7400, 0, 54, 0x4D00}, {71, 0x4700, 55, 0x7700, 0, 55, 0x4700},
        {72, 0x4800, 56, 0x8D00, 0, 56, 0x4800}, {73, 0x4900, 57, 0x8400, 0, 57, 0x4900},
        {83, 0x5300, 46, 0x9300, 0, 46, 0x5300}, {53, 47, 47, 0x9500, 0xA400, 47, 47},
        {55, 42, 42, 0x9600, 0x3700, 42, 42},    {74, 45, 45, 0x8E00, 0x4A00, 45, 45},
        {78, 43, 43, 0x9000, 0x4E00, 43, 43},    {28, 13, 13, 10, 0xA600, 13, 13},
    };
    for (int i = 0; i < 16; i++) {
        const uint32_t *r = key_table[512 + i];
        const auto &w = rows[i];
        EXPECT_EQ(r[0], 100256u + uint32_t(i));
        // Puts the expected values in the table's column order, with the Num Lock plus Shift value
        // last, at 9. Entry 0 is a copy of the row itself and proves nothing, so the loop starts
        // at 1 and the identity has its own check above.
        const uint32_t want[10] = {r[0],  w.scan,    w.plain, w.shift, w.ctrl,
                                   w.alt, w.numlock, 0,       0,       w.numlock_shift};
        for (int col = 1; col < 10; col++)
            EXPECT_EQ(r[col], want[col]) << "keypad row " << i << " col " << col;
    }
}

// Runs over the full row count, so the typed character rows that the sample leaves out are covered
// as well.
TEST(KeyTable, ColumnsSevenAndEightAreEmpty) {
    for (int row = 0; row < key_table_rows; row++) {
        EXPECT_EQ(key_table[row][7], 0u) << row;
        EXPECT_EQ(key_table[row][8], 0u) << row;
    }
}

} // namespace
