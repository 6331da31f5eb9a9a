/*
 * Checks text output on graphics and text images by comparing the stored cursor, the pixels or
 * character cells, and the pending error code after each step. The central rule is the held
 * advance: filling the last column leaves the cursor there with a flag set, and the move to the
 * next row waits for the next print. Tests start on an 80 by 25 text screen, and many switch to an
 * 800 by 600 image of 100 columns and 37 rows through tool_screen(). There the text window covers
 * rows 1 to 36 until it is changed, so scrolling must leave the rest of the image alone.
 */
#include "tests/support/take_error.h"
#include "tests/support/text_screen.h"

#include "libzv/text/fonts.h"
#include "libzv/text/print.h"
#include "libzv/video/screen.h"

namespace {

using PrintTest = TextScreen;

// Column comes before row here, while the locate calls take the row first. A nonzero held means
// the move past the last column is still owed.
struct Cursor {
    int32_t column, row, held;
};

Cursor cursor() {
    return {write_page->cursor_column, write_page->cursor_row, write_page->cursor_held};
}

void expect_cursor(Cursor want) {
    const Cursor got = cursor();
    EXPECT_EQ(got.column, want.column);
    EXPECT_EQ(got.row, want.row);
    EXPECT_EQ(got.held, want.held);
}

// Exactly 100 characters, one full row of the tool screen; the distinct last letter shows which
// character landed in column 100.
const std::string line100 = std::string(99, 'x') + 'L';

TEST_F(PrintTest, FullLineHoldsItsAdvanceUntilTheNextPrint) {
    tool_screen();
    print(line100);
    expect_cursor({100, 1, 1});
    // The query functions report where the next character will go, column 1 of row 2, although the
    // stored cursor is still at column 100 of row 1.
    EXPECT_EQ(func_pos(0), 1);
    EXPECT_EQ(func_csrlin(), 2);
    EXPECT_EQ(cell_mismatches(100, 1, 'L'), 0);
    print("y");
    expect_cursor({2, 2, 0});
    EXPECT_EQ(cell_mismatches(1, 2, 'y'), 0);
}

TEST_F(PrintTest, HundredAndFirstCharacterWrapsToTheNextRow) {
    tool_screen();
    print(line100 + 'Z');
    expect_cursor({2, 2, 0});
    EXPECT_EQ(cell_mismatches(100, 1, 'L'), 0);
    EXPECT_EQ(cell_mismatches(1, 2, 'Z'), 0);
}

TEST_F(PrintTest, FullLineItemAndTheStatementsLineEndAdvanceOnce) {
    tool_screen();
    zvs *item = zvs_new_txt(line100.c_str());
    makefit(item);
    zvs_print(item, 0);
    // The item left its advance held, so this line end performs that one move rather than adding a
    // second, and the cursor stops at row 2. The empty line below has nothing held and moves by
    // itself to row 3.
    zvs_print(nothingstring, 1);
    expect_cursor({1, 2, 0});
    print("", 1); // an empty line
    expect_cursor({1, 3, 0});
}

TEST_F(PrintTest, LineEndInTheLastColumnAdvancesOnce) {
    tool_screen();
    print(line100, 1);
    expect_cursor({1, 2, 0});
}

TEST_F(PrintTest, ScrollMovesOnlyTheWindowsPixelRows) {
    tool_screen();
    // Each pixel row gets its own colour, so a row copied from the wrong place is noticed.
    auto row_colour = [](int32_t y) { return 0xFF100000u | uint32_t(y); };
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x)
            reinterpret_cast<uint32_t *>(write_page->pixels)[y * 800 + x] = row_colour(y);
    set_cursor(7, 36);
    newline();
    expect_cursor({1, 36, 0});
    int bad = 0;
    for (int32_t y = 0; y < 600; ++y) {
        // Window rows 1 to 36 cover pixel rows 0 to 575. Scrolling by one 16-pixel text row moves
        // 16..575 up to 0..559, blanks 560..575 and leaves 576..599 as they were.
        const uint32_t want = y < 560 ? row_colour(y + 16) : y < 576 ? black : row_colour(y);
        for (int32_t x = 0; x < 800; ++x) bad += pixel32(x, y) != want;
    }
    EXPECT_EQ(bad, 0);
}

TEST_F(PrintTest, ScrollOnAnEightBitImageFillsWithTheBackgroundByte) {
    screen_image(320, 200, 13); // font 8: 25 rows, window 1 to 24
    fill(9);
    write_page->background_color = 0x104; // only the low byte is stored
    set_cursor(1, 24);
    newline();
    // Text row 24 covers pixel rows 184 to 191: those turn to 4, the low byte of 0x104. Row 183
    // holds a scrolled 9, and row 192 lies below the window.
    EXPECT_EQ(pixel(0, 183), 9u);
    EXPECT_EQ(pixel(0, 184), 4u);
    EXPECT_EQ(pixel(319, 191), 4u);
    EXPECT_EQ(pixel(0, 192), 9u);
}

TEST_F(PrintTest, MakefitStartsALineOnlyWhenTheItemWouldNotFit) {
    tool_screen();
    zvs *item = zvs_new_txt("twenty characters...");
    // The item is 20 wide. From column 81 it ends exactly in column 100 and stays; from 90 it
    // would reach 109, so a new line starts first.
    struct Case {
        int32_t column;
        Cursor after;
    } const cases[] = {{90, {1, 2, 0}}, {81, {81, 1, 0}}, {1, {1, 1, 0}}};
    for (const Case &k : cases) {
        set_cursor(k.column, 1);
        makefit(item);
        SCOPED_TRACE(k.column);
        expect_cursor(k.after);
    }
    set_cursor(100, 1);
    write_page->cursor_held = 1;
    makefit(item); // the held advance comes with the print
    expect_cursor({100, 1, 1});
}

TEST_F(PrintTest, MakefitOnATextImageCountsCharacters) {
    // On 80 columns, 61 + 19 = 80 still fits, while from 62 the last character would need column
    // 81.
    set_cursor(61, 1);
    makefit(zvs_new_txt("twenty characters..."));
    expect_cursor({61, 1, 0});
    set_cursor(62, 1);
    makefit(zvs_new_txt("twenty characters..."));
    expect_cursor({1, 2, 0});
}

TEST_F(PrintTest, TabCharacterMovesToTheNextColumnAfterAMultipleOfEight) {
    tool_screen();
    // From 97 the next stop would be 105, past the edge, so the tab fills up to column 100 and
    // holds the advance there.
    struct Case {
        int32_t from;
        Cursor after;
    } const cases[] = {{1, {9, 1, 0}}, {8, {9, 1, 0}}, {9, {17, 1, 0}}, {97, {100, 1, 1}}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.from);
        fill(red);
        set_cursor(k.from, 1);
        write_page->cursor_held = 0;
        print("\t");
        expect_cursor(k.after);
        // Passed cells are blanked, but the cell the cursor lands on keeps its red, so all 8 x 16
        // = 128 pixels differ from a space. When the advance is held, the last cell was filled too
        // and must match.
        for (int32_t c = k.from; c <= k.after.column; ++c)
            EXPECT_EQ(cell_mismatches(c, 1, ' '), c < k.after.column || k.after.held ? 0 : 128) << c;
    }
    set_cursor(97, 1);
    // The last case left an advance held; clear it so that this print starts from column 97
    // itself.
    write_page->cursor_held = 0;
    print("\tx");
    expect_cursor({2, 2, 0});
}

TEST_F(PrintTest, PrintZonesStartEveryFourteenColumns) {
    tool_screen();
    // Zones start at 1, 15, 29 and so on up to 85. A zone at 99 would have just two columns left,
    // so from 85 the cursor goes to column 100 instead, and from 100 the advance is held.
    struct Case {
        int32_t from;
        Cursor after;
    } const cases[] = {{1, {15, 1, 0}},  {2, {15, 1, 0}},   {15, {29, 1, 0}},
                       {84, {85, 1, 0}}, {85, {100, 1, 0}}, {100, {100, 1, 1}}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.from);
        set_cursor(k.from, 1);
        write_page->cursor_held = 0;
        tab();
        expect_cursor(k.after);
    }
    tab(); // from the held last column: the advance alone
    expect_cursor({1, 2, 0});
}

TEST_F(PrintTest, PrintZonesOnTheTextScreenEndAtItsLastColumn) {
    // From 57 the next zone would start at 71 with ten columns left, fewer than fourteen, so the
    // cursor goes to column 80.
    const int32_t cases[][2] = {{1, 15}, {57, 80}, {66, 80}};
    for (const auto &k : cases) {
        set_cursor(k[0], 1);
        tab();
        EXPECT_EQ(write_page->cursor_column, k[1]) << k[0];
    }
}

struct ControlCase {
    const char *name;
    char code;
    Cursor from, after;
};

class ControlCharacters : public TextScreen, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlCharacters, MoveTheCursorWithinTheWindow) {
    const ControlCase &k = GetParam();
    tool_screen();
    fill(red);
    // Setting the window homes the cursor, so the starting position has to be set after it.
    zvg_sub_view_print(3, 30, 1);
    set_cursor(k.from.column, k.from.row);
    print(std::string(1, k.code));
    expect_cursor(k.after);
    EXPECT_EQ(pixel32(0, 0), red) << "a control character drew";
    EXPECT_EQ(pixel32((k.from.column - 1) * 8, (k.from.row - 1) * 16), red) << "a control character drew";
}

// Line feed and carriage return both go to the first column of the next row, and home goes to the
// window's top row 3, not row 1. Left and right wrap between rows but stop at the window's ends
// without scrolling: right from column 100 of row 30 stays put.
INSTANTIATE_TEST_SUITE_P(
    Codes, ControlCharacters,
    ::testing::Values(
        ControlCase{"bell", 7, {5, 5, 0}, {5, 5, 0}}, ControlCase{"lf", 10, {5, 5, 0}, {1, 6, 0}},
        ControlCase{"cr", 13, {5, 5, 0}, {1, 6, 0}}, ControlCase{"home", 11, {5, 9, 0}, {1, 3, 0}},
        ControlCase{"right", 28, {5, 5, 0}, {6, 5, 0}},
        ControlCase{"right_wraps", 28, {100, 5, 0}, {1, 6, 0}},
        ControlCase{"right_stops_at_window_end", 28, {100, 30, 0}, {100, 30, 0}},
        ControlCase{"left", 29, {5, 5, 0}, {4, 5, 0}}, ControlCase{"left_wraps", 29, {1, 5, 0}, {100, 4, 0}},
        ControlCase{"left_stops_at_window_top", 29, {1, 3, 0}, {1, 3, 0}},
        ControlCase{"left_stops_below_window", 29, {1, 31, 0}, {1, 31, 0}},
        ControlCase{"up", 30, {5, 5, 0}, {5, 4, 0}},
        ControlCase{"up_stops_at_window_top", 30, {5, 3, 0}, {5, 3, 0}},
        ControlCase{"down", 31, {5, 5, 0}, {5, 6, 0}},
        ControlCase{"down_stops_at_window_end", 31, {5, 30, 0}, {5, 30, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PrintTest, BackspaceAndSwitchedOffControlsPrintTheirGlyphs) {
    tool_screen();
    print("\x08");
    EXPECT_EQ(cell_mismatches(1, 1, 8), 0);
    expect_cursor({2, 1, 0});
    // With controls switched off, codes 13 and 9 print as glyphs and take one cell each, in
    // columns 2 and 3. Switching them on again makes the same code 13 end the line.
    sub__controlchr(2);
    EXPECT_EQ(func__controlchr(), -1);
    print("\r\t");
    EXPECT_EQ(cell_mismatches(2, 1, 13), 0);
    EXPECT_EQ(cell_mismatches(3, 1, 9), 0);
    expect_cursor({4, 1, 0});
    sub__controlchr(1);
    EXPECT_EQ(func__controlchr(), 0);
    print("\r");
    expect_cursor({1, 2, 0});
}

TEST_F(PrintTest, LineEndCharacterAndTheLineEndBothAdvance) {
    tool_screen();
    // Unlike a held advance, the carriage return is a complete line end of its own: it moves to
    // row 2, and the statement's line end then moves to row 3.
    print("ab\r", 1);
    expect_cursor({1, 3, 0});
}

TEST_F(PrintTest, TextScreenPrintsCellsAndScrollsWithTheBlankAttribute) {
    // Colour 30 is 14 plus the blink bit 16. The attribute byte is blink 0x80, background 1 as
    // 0x10 and foreground 0x0E, together 0x9E.
    write_page->default_color = 14 + 16;
    write_page->background_color = 1;
    print("Hi", 1);
    const uint8_t *cells = write_page->pixels;
    EXPECT_EQ(cells[0], 'H');
    EXPECT_EQ(cells[1], 0x9E);
    EXPECT_EQ(cells[2], 'i');
    expect_cursor({1, 2, 0});
    cells = write_page->pixels;
    write_page->pixels[24 * 160] = 'B'; // the last row lies outside the window
    set_cursor(1, 24);
    newline();
    expect_cursor({1, 24, 0});
    EXPECT_EQ(cells[0], 0x20); // row 2 moved up to row 1
    // Attribute 0x07 shows that the old row 2 was moved with its attributes; the freshly blanked
    // row 24 carries the current 0x9E instead.
    EXPECT_EQ(cells[1], 0x07);
    int bad = 0;
    for (int32_t x = 0; x < 80; ++x)
        bad += cells[23 * 160 + x * 2] != ' ' || cells[23 * 160 + x * 2 + 1] != 0x9E;
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(cells[24 * 160], 'B');
}

TEST_F(PrintTest, TextScreenHoldsTheLastColumn) {
    print(std::string(80, 'x'));
    expect_cursor({80, 1, 1});
    print("y");
    expect_cursor({2, 2, 0});
    EXPECT_EQ(write_page->pixels[160], 'y');
}

TEST_F(PrintTest, ViewPrintSetsTheWindowAndHomesTheCursor) {
    tool_screen();
    set_cursor(50, 20);
    write_page->cursor_held = 1;
    // With no rows passed the window becomes the whole screen, row 37 included, and the held
    // advance is dropped as the cursor goes home.
    zvg_sub_view_print(0, 0, 0);
    EXPECT_EQ(write_page->print_top_row, 1);
    EXPECT_EQ(write_page->print_bottom_row, 37);
    expect_cursor({1, 1, 0});
    zvg_sub_view_print(5, 10, 1);
    EXPECT_EQ(write_page->print_top_row, 5);
    EXPECT_EQ(write_page->print_bottom_row, 10);
    expect_cursor({1, 5, 0});
    // Past the last row, below 1, wholly outside and reversed: each is refused with error 5 and
    // leaves the window at 5 to 10.
    struct Rows {
        int32_t top, bottom;
    } const bad[] = {{5, 40}, {0, 10}, {38, 38}, {10, 5}};
    for (const Rows &r : bad) {
        zvg_sub_view_print(r.top, r.bottom, 1);
        EXPECT_EQ(new_error.load(), 5);
        // A pending error makes the next call do nothing, so without this the later cases would
        // pass on the first case's error.
        clear_error();
    }
    EXPECT_EQ(write_page->print_top_row, 5);
    EXPECT_EQ(write_page->print_bottom_row, 10);
}

// The bits of passed tell which arguments were given: 1 row, 2 column, 4 shown, 8 first, 16 last.
// That is how a column of 0 can be an error when given and ignored when omitted.
struct LocateCase {
    const char *name;
    int32_t row, column, shown, first, last, passed, error;
    Cursor after;
};

class Locate : public TextScreen, public ::testing::WithParamInterface<LocateCase> {};

TEST_P(Locate, OnTheToolScreen) {
    const LocateCase &k = GetParam();
    tool_screen();
    ASSERT_EQ(width8050switch, 0);
    // Rows from the window top 3 to 36 are allowed, and so is the screen's last row 37, though it
    // lies outside the window.
    zvg_sub_view_print(3, 36, 1);
    set_cursor(7, 9);
    write_page->cursor_held = 1;
    zvg_sub_locate(k.row, k.column, k.shown, k.first, k.last, k.passed);
    EXPECT_EQ(new_error.load(), k.error);
    expect_cursor(k.after);
}

// A refused call changes nothing, not even its valid parts: column_101 has a good row 5, yet the
// cursor stays at column 7, row 9, still held. When just the visibility is given the position
// stays too, and held goes from 1 to 2.
INSTANTIATE_TEST_SUITE_P(
    Arguments, Locate,
    ::testing::Values(LocateCase{"row", 20, 0, 0, 0, 0, 1, 0, {7, 20, 0}},
                      LocateCase{"last_row_outside_window", 37, 0, 0, 0, 0, 1, 0, {7, 37, 0}},
                      LocateCase{"row_below", 38, 0, 0, 0, 0, 1, 5, {7, 9, 1}},
                      LocateCase{"row_above_window", 2, 0, 0, 0, 0, 1, 5, {7, 9, 1}},
                      LocateCase{"column", 0, 100, 0, 0, 0, 2, 0, {100, 9, 0}},
                      LocateCase{"column_0", 0, 0, 0, 0, 0, 2, 5, {7, 9, 1}},
                      LocateCase{"column_101", 5, 101, 0, 0, 0, 3, 5, {7, 9, 1}},
                      LocateCase{"shown_2", 5, 0, 2, 0, 0, 5, 5, {7, 9, 1}},
                      LocateCase{"first_line_32", 5, 0, 0, 32, 0, 9, 5, {7, 9, 1}},
                      LocateCase{"last_line_negative", 5, 0, 0, 0, -1, 17, 5, {7, 9, 1}},
                      LocateCase{"nothing_moves_keeps_it_held", 0, 0, 1, 0, 0, 4, 0, {7, 9, 2}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PrintTest, LocateShapesTheCursorOnEveryScreenPage) {
    zvg_sub_locate(0, 0, 1, 2, 7, 4 | 8 | 16);
    EXPECT_EQ(new_error.load(), 0);
    for (uint32_t n = 0; n < pages; ++n) {
        EXPECT_EQ(img[page[n]].cursor_visible, 1);
        EXPECT_EQ(img[page[n]].cursor_first_line, 2);
        EXPECT_EQ(img[page[n]].cursor_last_line, 7);
    }
}

TEST_F(PrintTest, LocateSwitchesTheStartupScreenTo50RowsOnce) {
    // 80 x 25 cells of two bytes make 4000; the even bytes are the characters, which must survive
    // the change of height.
    for (int32_t i = 0; i < 4000; i += 2) write_page->pixels[i] = uint8_t('a' + i % 26);
    write_page->default_color = 14;
    write_page->background_color = 1;
    // Row 40 does not exist on 25 rows, so the screen grows to 50 and the switch is used up. Text
    // and colours carry over.
    zvg_sub_locate(40, 3, 0, 0, 0, 3);
    EXPECT_EQ(new_error.load(), 0);
    EXPECT_EQ(width8050switch, 0);
    ASSERT_TRUE(write_page->is_text);
    EXPECT_EQ(write_page->width, 80);
    EXPECT_EQ(write_page->height, 50);
    EXPECT_EQ(write_page->default_color, 14u);
    EXPECT_EQ(write_page->background_color, 1u);
    int bad = 0;
    for (int32_t i = 0; i < 4000; i += 2) bad += write_page->pixels[i] != uint8_t('a' + i % 26);
    EXPECT_EQ(bad, 0);
    expect_cursor({3, 40, 0});
    zvg_sub_locate(50, 0, 0, 0, 0, 1); // the new last row
    EXPECT_EQ(new_error.load(), 0);
}

TEST_F(PrintTest, LocateUsesTheSwitchUpEvenWhenTheRowIsTooLow) {
    // Row 51 would not fit on 50 rows either, so the height stays 25, but the one switch is spent:
    // row 30, which it would have allowed, is refused afterwards.
    zvg_sub_locate(51, 0, 0, 0, 0, 1);
    EXPECT_EQ(new_error.load(), 5);
    EXPECT_EQ(width8050switch, 0);
    EXPECT_EQ(write_page->height, 25);
    clear_error();
    zvg_sub_locate(30, 0, 0, 0, 0, 1);
    EXPECT_EQ(new_error.load(), 5);
    EXPECT_EQ(write_page->height, 25);
}

enum class Item { space, column };

// The result is the string the item yields, where "\r" stands for the line break it asks for.
struct ItemCase {
    const char *name;
    Item item;
    int32_t column, n, error;
    std::string result;
};

class SpaceAndColumnItems : public TextScreen, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(SpaceAndColumnItems, GiveSpacesAfterALineBreakWhenNeeded) {
    const ItemCase &k = GetParam();
    tool_screen();
    set_cursor(k.column, 1);
    EXPECT_EQ(text_of(k.item == Item::space ? func_spc(k.n) : func_tab(k.n)), k.result);
    EXPECT_EQ(new_error.load(), k.error);
}

// Counts wrap at the 100-column line: 250 spaces become 50, and tab 250 means column 50, 49 spaces
// from column 1. From column 90, 11 of 20 spaces fit, so the item gives a break and the other 9. A
// tab target behind the cursor, or below 1 and taken as column 1, needs a break first. Values
// outside signed 16-bit give error 6 and an empty string.
INSTANTIATE_TEST_SUITE_P(
    Items, SpaceAndColumnItems,
    ::testing::Values(ItemCase{"spc_modulo_line", Item::space, 1, 250, 0, std::string(50, ' ')},
                      ItemCase{"spc_fits", Item::space, 81, 20, 0, std::string(20, ' ')},
                      ItemCase{"spc_continues", Item::space, 90, 20, 0, "\r" + std::string(9, ' ')},
                      ItemCase{"spc_negative", Item::space, 5, -5, 0, ""},
                      ItemCase{"spc_overflow", Item::space, 1, 32768, 6, ""},
                      ItemCase{"spc_underflow", Item::space, 1, -32769, 6, ""},
                      ItemCase{"tab_ahead", Item::column, 1, 10, 0, std::string(9, ' ')},
                      ItemCase{"tab_here", Item::column, 10, 10, 0, ""},
                      ItemCase{"tab_behind", Item::column, 20, 10, 0, "\r" + std::string(9, ' ')},
                      ItemCase{"tab_modulo_line", Item::column, 1, 250, 0, std::string(49, ' ')},
                      ItemCase{"tab_below_one", Item::column, 5, -3, 0, "\r"},
                      ItemCase{"tab_overflow", Item::column, 1, 32768, 6, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PrintTest, PrintWidthCountsPixelsOrCells) {
    const int32_t text = func__newimage(40, 10, 0, 1);
    tool_screen();
    // Three characters of 8 pixels make 24 on the graphics destination; the text image given by
    // handle counts 3 cells.
    EXPECT_EQ(func__printwidth(zvs_new_txt("abc"), 0, 0), 24);
    EXPECT_EQ(func__printwidth(zvs_new_txt("abc"), text, 1), 3);
    EXPECT_EQ(func__printwidth(nothingstring, 0, 0), 0);
}

TEST_F(PrintTest, PendingErrorPrintsNothing) {
    tool_screen();
    fill(red);
    // While an error is pending, each call below must leave cursor, window and pixels alone, and
    // must not replace code 7.
    error(7);
    print("abc", 1);
    zvg_sub_view_print(2, 3, 1);
    zvg_sub_locate(5, 5, 0, 0, 0, 3);
    tab();
    EXPECT_EQ(func_spc(5)->length, 0);
    EXPECT_EQ(func_tab(5)->length, 0);
    expect_cursor({1, 1, 0});
    EXPECT_EQ(write_page->print_bottom_row, 36);
    EXPECT_EQ(pixel32(0, 0), red);
    EXPECT_EQ(new_error.load(), 7);
}

// A proportional font as a font library would describe it; the library itself draws and measures
// nothing, so only the cursor arithmetic shows.
TEST_F(PrintTest, VariableWidthFontTabsToPixelStops) {
    tool_screen();
    font[40] = 1;
    fontheight[40] = 16;
    sub__font(40, 0, 0);
    fill(red);
    // With this font the cursor column is a pixel position counted from 1. The tab blanks pixels 0
    // to 63 and lands on 65; the print zone after it starts at 14 x 8 + 1 = 113.
    print("\t");
    EXPECT_EQ(write_page->cursor_column, 65);
    EXPECT_EQ(pixel32(63, 15), black);
    EXPECT_EQ(pixel32(64, 0), red);
    tab();
    EXPECT_EQ(write_page->cursor_column, 113);
    // The next zone after 790 would start at 897, past the 800-pixel edge, so the rest of the row
    // is blanked and a new line starts.
    set_cursor(790, 1);
    tab();
    expect_cursor({1, 2, 0});
    EXPECT_EQ(pixel32(799, 0), black);
}

TEST_F(PrintTest, FormFeedClearsTheScreen) {
    tool_screen();
    fill(red);
    set_cursor(5, 5);
    print("\x0c");
    expect_cursor({1, 1, 0});
    EXPECT_EQ(pixel32(0, 0), black);
    // Pixel row 599 lies below the last full text row, which ends at 591, so the whole image is
    // cleared and not just the text rows.
    EXPECT_EQ(pixel32(799, 599), black);
}

// The cursor and text-window fields are signed 16-bit: a text image has at most 32767 columns and rows,
// whichever way it is asked for.
TEST_F(PrintTest, TextImagesBeyondWhatTheCursorFieldsHoldAreRefused) {
    struct Case {
        int32_t width, height, passed; // passed 0: the mode of the text destination
    } const refused[] = {{10, 40000, 1}, {40000, 10, 1}, {32768, 1, 1}, {1, 32768, 1}, {40000, 2, 0}};
    for (const Case &k : refused) {
        EXPECT_EQ(func__newimage(k.width, k.height, 0, k.passed), 0) << k.width << " x " << k.height;
        EXPECT_EQ(take_error(), 5) << k.width << " x " << k.height;
    }
    // A refused size must leave the current 80 by 25 screen in place.
    const int32_t sizes[][2] = {{40000, 25}, {80, 32768}};
    for (const auto &s : sizes) {
        zvsub_width(0, s[0], s[1], 0, 0, 3);
        EXPECT_EQ(take_error(), 5) << s[0] << " x " << s[1];
        EXPECT_EQ(write_page->width, 80);
        EXPECT_EQ(write_page->height, 25);
    }
}

TEST_F(PrintTest, TheLargestTextImagesKeepTheCursorInRange) {
    const int32_t tall = func__newimage(10, 32767, 0, 1);
    ASSERT_LT(tall, -1);
    sub__dest(tall);
    EXPECT_EQ(write_page->print_bottom_row, 32766);
    print("one", 1);
    print("two", 1);
    expect_cursor({1, 3, 0});
    // Rows are 10 cells of two bytes, so byte 20 is the first character of row 2.
    EXPECT_EQ(write_page->pixels[10 * 2], 't');
    zvg_sub_locate(32767, 10, 0, 0, 0, 3); // the last row, below the window
    ASSERT_EQ(take_error(), 0);
    print("x");
    expect_cursor({10, 32767, 1});
    // The held advance from row 32767 cannot go to 32768, which a signed 16-bit field does not
    // hold; the cursor returns to the window's bottom row 32766 and prints there.
    print("y");
    expect_cursor({2, 32766, 0});

    const int32_t wide = func__newimage(32767, 3, 0, 1);
    ASSERT_LT(wide, -1);
    sub__dest(wide);
    zvg_sub_locate(1, 32767, 0, 0, 0, 3);
    ASSERT_EQ(take_error(), 0);
    print("\x1c"); // cursor right from the last column: the next row's first
    expect_cursor({1, 2, 0});
    print("\x1d"); // and back
    expect_cursor({32767, 1, 0});
    // Holding the advance keeps the stored column at 32767 instead of stepping to 32768.
    print("z");
    expect_cursor({32767, 1, 1});
    zvg_sub_locate(1, 32768, 0, 0, 0, 3);
    EXPECT_EQ(take_error(), 5);
}

} // namespace
