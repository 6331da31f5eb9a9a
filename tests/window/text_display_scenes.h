// What the text display probe puts on its text screens and what the text display tests expect to see:
// shared by both sides, so the test composes its pictures from the glyph tables and the colours it writes
// out itself, independently of the runtime's frame builder.
#pragma once

// Text printed at a 1-based row and column in colours 0-31 (16 and up blink) on background 0-7.
struct text_run {
    int row, column, foreground, background;
    const char *text;
};

// A text screen of each of the other built-in fonts, as the width statement makes it, and the pixel
// size of its cells.
struct text_font_screen {
    int font, columns, rows, cell_width, cell_height;
};
inline constexpr text_font_screen kTextFontScreens[] = {
    {8, 80, 50, 8, 8}, {14, 80, 43, 8, 14}, {9, 40, 50, 16, 8}, {15, 40, 43, 16, 14}, {17, 40, 25, 16, 16},
};

// The font screens show characters 0 to 255 in code order from row kCharsetRow, column 1 on, wrapping
// at the right edge, control characters as glyphs, each in colours of its own (never ink on the same
// paper), and kLastRowText on the screen's last row (below the text window) from column 3.
inline constexpr int kCharsetRow = 2;
inline int charset_foreground(int c) {
    return 8 + c % 8;
}
inline int charset_background(int c) {
    return (c / 8) % 8;
}
inline constexpr const char *kLastRowText = "last row \x10 below the window";
inline constexpr int kLastRowForeground = 14, kLastRowBackground = 1;

// The page scene: page 0 and page 1 of the 80 x 25 screen carry different text; page 1 is shown while
// page 0 stays the active page and gets kPageZeroLater printed on it, unseen until the visual page
// becomes 0 again.
inline constexpr text_run kPageZero[] = {{1, 1, 15, 1, "page zero"}, {24, 70, 0, 7, "bottom"}};
inline constexpr text_run kPageOne[] = {{3, 5, 14, 4, "page one \x01\x02"}, {12, 40, 10, 0, "shown first"}};
inline constexpr text_run kPageZeroLater[] = {{5, 1, 11, 0, "printed while page 1 was shown"}};

// The blink scenes on the 80 x 25 screen: steady and blinking text, and the visible cursor. In "blink"
// it stands on kBlinkCursorRow, kBlinkCursorColumn with scan lines 6 to 7 (cell lines 13 and 14); in
// "no_blink" blinking is switched off (attribute bit 7 is a bright background) and the cursor, scan
// lines 0 to 31 (the whole cell), is held past a full line kHeldRow, so it shows on the next row's
// first column.
inline constexpr text_run kBlinkRuns[] = {
    {2, 2, 14, 1, "steady"},
    {4, 2, 16 + 12, 2, "blinking"},
    {6, 10, 16 + 7, 4, "BLINK \xDB\xB1"},
    {10, 5, 10, 0, "X"},
};
inline constexpr int kBlinkCursorRow = 10, kBlinkCursorColumn = 5;
inline constexpr int kHeldRow = 20;
inline constexpr char kHeldRowCharacter = 'h';
