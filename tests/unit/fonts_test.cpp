/*
 * Tests the built-in font tables, character drawing, and the statements and queries for fonts and
 * print modes. TextScreen supplies the starting text screen, and helpers switch to graphics
 * images; the calls then act on write_page unless a handle is passed. Results are read back from
 * pixels, page fields and new_error. A pending error makes later font calls do nothing, so tests
 * that go on after an expected error clear it first.
 */
#include "tests/support/text_screen.h"

#include "libzv/text/fonts.h"
#include "libzv/video/screen.h"

namespace {

using FontsTest = TextScreen;

TEST_F(FontsTest, TablesHoldTheSixBuiltInFonts) {
    EXPECT_EQ(lastfont, 48);
    struct Entry {
        int32_t width, height, flags;
    };
    // Fonts 9, 15 and 17 are the double-width forms of 8, 14 and 16. Unused slots, 0 included,
    // must hold zeros throughout.
    auto expected = [](int32_t f) -> Entry {
        switch (f) {
        case 8:
            return {8, 8, 16};
        case 14:
            return {8, 14, 16};
        case 16:
            return {8, 16, 16};
        case 9:
            return {16, 8, 16};
        case 15:
            return {16, 14, 16};
        case 17:
            return {16, 16, 16};
        }
        return {0, 0, 0};
    };
    for (int32_t f = 0; f <= lastfont; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(font[f], 0);
        EXPECT_EQ(fontwidth[f], expected(f).width);
        EXPECT_EQ(fontheight[f], expected(f).height);
        EXPECT_EQ(fontflags[f], expected(f).flags);
    }
}

TEST_F(FontsTest, GlyphSetsAreThePackedTablesWith255ForInk) {
    int bad = 0;
    for (int32_t c = 0; c < 256; ++c)
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                // Glyphs are stored one after another, a byte per pixel: 16 rows of 8 make 128
                // bytes. Row 2, column 3 of 'A' (65) is at 65 * 128 + 2 * 8 + 3 = 8339. The 8 x 8
                // set uses 64 bytes per glyph.
                bad += charset8x16[c * 128 + y * 8 + x] != (ink(16, c, y, x) ? 255 : 0);
                if (y < 8) bad += charset8x8[c * 64 + y * 8 + x] != (ink(8, c, y, x) ? 255 : 0);
            }
    EXPECT_EQ(bad, 0);
}

// One character drawn at a cell: exactly its block changes, from the glyph's first row (font 14 skips
// the top row of the 8 x 16 glyph), in the image's own pixel format.
struct CellCase {
    // Column and row count from 1. The colours are raw pixel values, palette indexes in the mode
    // 13 case, and untouched must differ from fg and bg, or a stray write could go unseen.
    int32_t width, height, mode, font, column, row;
    uint32_t fg, bg, untouched;
};

class GlyphCell : public TextScreen, public ::testing::WithParamInterface<CellCase> {};

TEST_P(GlyphCell, DrawsExactlyTheCellOfItsFont) {
    const CellCase &k = GetParam();
    screen_image(k.width, k.height, k.mode);
    // Choosing a font moves the cursor to 1, 1, so it has to come before set_cursor.
    sub__font(k.font, 0, 0);
    fill(k.untouched);
    set_cursor(k.column, k.row);
    const int32_t c = 'A', h = fontheight[k.font];
    printchr(c);
    // Column 100, row 37 in font 16 gives the corner 792, 576; column 2, row 3 in font 14 gives 8,
    // 28.
    const int32_t x0 = (k.column - 1) * 8, y0 = (k.row - 1) * h;
    int bad = 0;
    for (int32_t y = 0; y < k.height; ++y)
        for (int32_t x = 0; x < k.width; ++x) {
            const bool inside = x >= x0 && x < x0 + 8 && y >= y0 && y < y0 + h;
            const uint32_t want = !inside ? k.untouched : ink(k.font, c, y - y0, x - x0) ? k.fg : k.bg;
            bad += pixel(x, y) != want;
        }
    EXPECT_EQ(bad, 0);
}

// The first case touches the right edge of its image, and the last fills the bottom right corner:
// 312 + 8 = 320 and 192 + 8 = 200.
INSTANTIATE_TEST_SUITE_P(Fonts, GlyphCell,
                         ::testing::Values(CellCase{800, 600, 32, 16, 100, 37, white, black, 0x12345678},
                                           CellCase{800, 600, 32, 14, 2, 3, white, black, 0x12345678},
                                           CellCase{320, 200, 13, 8, 40, 25, 15, 0, 0x2A}));

struct PrintModeCase {
    int32_t statement_mode; // what the program passes
    uint8_t stored;         // what the record keeps
    uint32_t ink_pixel, background_pixel;
};

class PrintMode : public TextScreen, public ::testing::WithParamInterface<PrintModeCase> {};

// Red matches neither ink nor background, so a pixel still red was not drawn. Statement mode 1
// draws both, 2 only the ink and 3 only the background.
TEST_P(PrintMode, DecidesWhichGlyphPixelsAreDrawnOverRed) {
    const PrintModeCase &k = GetParam();
    tool_screen();
    fill(red);
    sub__printmode(k.statement_mode, 0, 0);
    EXPECT_EQ(func__printmode(0, 0), k.stored);
    printchr('A');
    EXPECT_EQ(cell_mismatches(1, 1, 'A', k.ink_pixel, k.background_pixel), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, PrintMode,
                         ::testing::Values(PrintModeCase{1, 3, white, black}, PrintModeCase{2, 1, white, red},
                                           PrintModeCase{3, 2, red, black}));

// Alpha 0x80 gives about half of each colour, rounded down: (255 + 32) / 2 = 143 = 0x8F, (255 +
// 64) / 2 = 159 = 0x9F and (255 + 96) / 2 = 175 = 0xAF. Mode 2 leaves the other pixels as they
// were.
TEST_F(FontsTest, HalfTransparentInkAveragesWithThePixelBelow) {
    tool_screen();
    fill(0xFF204060);
    write_page->default_color = 0x80FFFFFF;
    sub__printmode(2, 0, 0);
    printchr('A');
    EXPECT_EQ(cell_mismatches(1, 1, 'A', 0xFF8F9FAF, 0xFF204060), 0);
}

TEST_F(FontsTest, TextCellGetsTheCharacterAndItsAttribute) {
    write_page->default_color = 18; // 16 and above blink
    write_page->background_color = 1;
    set_cursor(3, 5);
    // Only the low byte of the character code is stored, so 321 becomes 65.
    printchr(65 + 256);
    // Cells take two bytes, character then attribute, with 80 to a row: (4 * 80 + 2) * 2 = byte
    // 644.
    const uint8_t *cell = write_page->pixels + ((5 - 1) * 80 + 3 - 1) * 2;
    EXPECT_EQ(cell[0], 65);
    // Colour 18 is 16 + 2: blink sets 0x80, background 1 adds 0x10 and foreground 2 completes
    // 0x92. The two bytes after it show that the next cell is still a blank in attribute 7.
    EXPECT_EQ(cell[1], 0x92);
    EXPECT_EQ(cell[2], 0x20);
    EXPECT_EQ(cell[3], 0x07);
}

TEST_F(FontsTest, CellPartlyOutsideATinyImageIsClipped) {
    // The image is narrower than one character, so drawing must stop at its edges yet still cover
    // all 50 pixels.
    screen_image(5, 10);
    fill(red);
    printchr(219); // the full block: every pixel of the cell is ink
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(pixel(x, y), white);
}

struct FontErrorCase {
    bool text;
    int32_t font, error;
};

class FontErrors : public TextScreen, public ::testing::WithParamInterface<FontErrorCase> {};

TEST_P(FontErrors, LeaveTheImageAlone) {
    const FontErrorCase &k = GetParam();
    if (!k.text) tool_screen();
    // A position away from 1, 1 makes a cursor reset by a failed call visible.
    set_cursor(4, 6);
    const int32_t before = write_page->font;
    sub__font(k.font, 0, 0);
    EXPECT_EQ(new_error.load(), k.error);
    EXPECT_EQ(write_page->font, before);
    EXPECT_EQ(write_page->cursor_column, 4);
    EXPECT_EQ(write_page->cursor_row, 6);
}

// The double-width fonts exist but don't suit graphics images, which is error 5. Empty slots and
// numbers outside the table, such as -1 and 49 (one past lastfont), are error 258.
INSTANTIATE_TEST_SUITE_P(Fonts, FontErrors,
                         ::testing::Values(FontErrorCase{false, 9, 5}, FontErrorCase{false, 15, 5},
                                           FontErrorCase{false, 17, 5}, FontErrorCase{false, 12, 258},
                                           FontErrorCase{false, 33, 258}, FontErrorCase{false, -1, 258},
                                           FontErrorCase{false, 49, 258}, FontErrorCase{true, 12, 258}));

TEST_F(FontsTest, FontOnAGraphicsImageResetsCursorAndWindow) {
    tool_screen();
    set_cursor(5, 7);
    write_page->print_top_row = 3;
    sub__font(8, 0, 0);
    EXPECT_EQ(new_error.load(), 0);
    EXPECT_EQ(func__font(0, 0), 8);
    EXPECT_EQ(write_page->print_top_row, 1);
    EXPECT_EQ(write_page->print_bottom_row, 74);
    EXPECT_EQ(write_page->cursor_column, 1);
    EXPECT_EQ(write_page->cursor_row, 1);
}

TEST_F(FontsTest, FontOnTheTextScreenChangesEveryPageAndKeepsTheCursor) {
    set_cursor(4, 6);
    // Set beforehand so the test can see the font change clear it and so force a redraw.
    screen_last_valid = 1;
    sub__font(9, 0, 0);
    EXPECT_EQ(new_error.load(), 0);
    EXPECT_EQ(screen_last_valid.load(), 0);
    ASSERT_EQ(pages, 8u);
    // Pages of the text screen share one font, though the statement names none of them. Unlike on
    // a graphics image, the cursor stays.
    for (uint32_t n = 0; n < pages; ++n) EXPECT_EQ(img[page[n]].font, 9);
    EXPECT_EQ(write_page->cursor_column, 4);
    EXPECT_EQ(write_page->cursor_row, 6);
    EXPECT_EQ(write_page->print_bottom_row, 24);
}

// Slot 40 has no flags set, so it doesn't count as monospaced: a text image refuses it with error
// 5, while a graphics image accepts it.
TEST_F(FontsTest, LoadedFontMustBeMonospacedOnTextImages) {
    font[40] = 1; // as a font library would leave a proportional 16-line font
    fontheight[40] = 16;
    sub__font(40, 0, 0);
    EXPECT_EQ(new_error.load(), 5);
    clear_error();
    tool_screen();
    sub__font(40, 0, 0);
    EXPECT_EQ(new_error.load(), 0);
    EXPECT_EQ(write_page->font, 40);
}

TEST_F(FontsTest, FontOnATextImageOffTheScreenSelectsIt) {
    const int32_t h = func__newimage(40, 10, 0, 1);
    sub__font(8, h, 1);
    EXPECT_EQ(func__font(h, 1), 8);
    // Image handles are negative and the index into img is their negation. The print window leaves
    // out the last of the 10 rows.
    EXPECT_EQ(img[-h].print_bottom_row, 9);
    EXPECT_EQ(func__font(0, 0), 16); // the screen keeps its font
}

struct FontSizeCase {
    // With passed 0 the font number is ignored and the current font answers, here 16.
    int32_t font, passed, width, height, error;
};

class FontSizes : public TextScreen, public ::testing::WithParamInterface<FontSizeCase> {};

TEST_P(FontSizes, AnswerForDrawableFontsOnly) {
    const FontSizeCase &k = GetParam();
    tool_screen();
    EXPECT_EQ(func__fontwidth(k.font, k.passed), k.width);
    EXPECT_EQ(new_error.load(), k.error);
    // A pending error would make the height query return 0 unasked and leave the old number for
    // the next check.
    clear_error();
    EXPECT_EQ(func__fontheight(k.font, k.passed), k.height);
    EXPECT_EQ(new_error.load(), k.error);
}

INSTANTIATE_TEST_SUITE_P(Fonts, FontSizes,
                         ::testing::Values(FontSizeCase{8, 1, 8, 8, 0}, FontSizeCase{14, 1, 8, 14, 0},
                                           FontSizeCase{16, 1, 8, 16, 0}, FontSizeCase{0, 0, 8, 16, 0},
                                           FontSizeCase{9, 1, 0, 0, 258}, FontSizeCase{17, 1, 0, 0, 258},
                                           FontSizeCase{40, 1, 0, 0, 258}));

TEST_F(FontsTest, TextImagesTakeOnlyTheFillPrintMode) {
    sub__printmode(1, 0, 0);
    EXPECT_EQ(new_error.load(), 0);
    EXPECT_EQ(func__printmode(0, 0), 3);
    for (int32_t m : {2, 3}) {
        sub__printmode(m, 0, 0);
        EXPECT_EQ(new_error.load(), 5);
        EXPECT_EQ(write_page->print_mode, 3);
        clear_error();
    }
}

// Mode 4 is ignored without an error, so the 1 stored for statement mode 2 remains.
TEST_F(FontsTest, UnknownPrintModeChangesNothing) {
    tool_screen();
    sub__printmode(2, 0, 0);
    sub__printmode(4, 0, 0);
    EXPECT_EQ(new_error.load(), 0);
    EXPECT_EQ(func__printmode(0, 0), 1);
}

// Statements leave the image as it was, queries answer 0 and the first error number is kept.
TEST_F(FontsTest, PendingErrorStopsFontStatementsAndQueries) {
    tool_screen();
    error(7);
    sub__font(8, 0, 0);
    sub__printmode(2, 0, 0);
    EXPECT_EQ(write_page->font, 16);
    EXPECT_EQ(write_page->print_mode, 3);
    EXPECT_EQ(func__font(0, 0), 0);
    EXPECT_EQ(func__fontwidth(16, 1), 0);
    EXPECT_EQ(func__printmode(0, 0), 0);
    EXPECT_EQ(new_error.load(), 7);
}

TEST_F(FontsTest, BadImageHandleIsError258) {
    sub__font(16, -4000, 1);
    EXPECT_EQ(new_error.load(), 258);
}

} // namespace
