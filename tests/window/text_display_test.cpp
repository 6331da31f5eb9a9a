// Text screens in a real window: the text display probe builds a scene of text_display_scenes.h and the
// window is read back and compared pixel by pixel with pictures composed here from the packed glyph
// tables and the sixteen text colours: the other built-in fonts (8 and 14 lines, and the double-width
// 9, 15 and 17 of 40-column screens), a change of the visual page, and blinking text and the text cursor
// over real display ticks.
// gtest before Xlib: Xlib's None and Bool macros break gtest's templates.
#include <gtest/gtest.h>

#include "libzv/text/glyph_tables.h"
#include "tests/window/probe_pacing.h"
#include "tests/window/text_display_scenes.h"
#include "x11_helpers.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The sixteen text colours, written out here rather than taken from the runtime's palettes.
constexpr uint32_t kTextPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                       0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                       0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// A text screen as the test expects it: each cell's character and attribute byte.
struct expected_text {
    int columns = 80, rows = 25, font = 16;
    std::vector<uint8_t> chars, attributes;

    expected_text(int c, int r, int f)
        : columns(c), rows(r), font(f), chars(size_t(c) * r, ' '), attributes(size_t(c) * r, 7) {}

    // Characters from (row, column) on, wrapping to the next row's first column at the right edge, in
    // the attribute a print gives foreground fg (16 and up blink) on background bg.
    void put(int row, int column, int fg, int bg, const char *text, size_t length) {
        for (size_t i = 0; i < length; i++, column++) {
            if (column > columns) {
                column = 1;
                row++;
            }
            const size_t at = size_t(row - 1) * columns + size_t(column - 1);
            chars[at] = uint8_t(text[i]);
            attributes[at] = uint8_t(bg * 16 + (fg & 15) + (fg & 16) * 8);
        }
    }
    void put(const text_run &t) { put(t.row, t.column, t.foreground, t.background, t.text, strlen(t.text)); }
    template <size_t N> void put(const text_run (&runs)[N]) {
        for (const text_run &t : runs) put(t);
    }
};

// The text cursor as it shows in its phase: the cell (1-based) and the cell lines it covers.
struct expected_cursor {
    int row, column, from, to;
};

bool wide_font(int font) {
    return font == 9 || font == 15 || font == 17;
}

int cell_height(int font) {
    return font == 8 || font == 9 ? 8 : font == 14 || font == 15 ? 14 : 16;
}

// Whether pixel (x, y) of the cell of character c is ink; wide fonts show each glyph column twice.
bool cell_ink(int font, uint8_t c, int y, int x) {
    if (wide_font(font)) x /= 2;
    const int h = cell_height(font);
    const uint8_t bits = h == 8 ? glyph_bits_8x8[c][y] : glyph_bits_8x16[c][h == 14 ? y + 1 : y];
    return bits & (0x80 >> x);
}

// The frame of a text screen. With blinking on, attribute bit 7 hides the character while the phase is
// set and the background has 8 colours; with it off, the high nibble is a 16-colour background. The
// cursor shows only while the phase is set, in the colour of its cell's foreground.
window_picture render(const expected_text &s, bool blink_enable, bool phase, const expected_cursor *cursor) {
    const int cw = wide_font(s.font) ? 16 : 8, ch = cell_height(s.font);
    window_picture p = blank_picture(s.columns * cw, s.rows * ch);
    for (int row = 0; row < s.rows; row++)
        for (int column = 0; column < s.columns; column++) {
            const size_t at = size_t(row) * s.columns + size_t(column);
            const uint8_t c = s.chars[at], a = s.attributes[at];
            int fg = a & 15;
            const int bg = blink_enable ? (a >> 4) & 7 : a >> 4;
            if (blink_enable && (a & 0x80) && phase) fg = bg;
            for (int y = 0; y < ch; y++)
                for (int x = 0; x < cw; x++)
                    p.at(column * cw + x, row * ch + y) = kTextPalette[cell_ink(s.font, c, y, x) ? fg : bg];
            if (phase && cursor && cursor->row == row + 1 && cursor->column == column + 1)
                for (int y = cursor->from; y <= cursor->to; y++)
                    for (int x = 0; x < cw; x++) p.at(column * cw + x, row * ch + y) = kTextPalette[a & 15];
        }
    return p;
}

// Reads the window until it shows want; every picture read on the way must be want or also (the other
// phase). Returns "" or what went wrong.
std::string watch_until(Display *dpy, Window w, const window_picture &want, const window_picture &also,
                        int timeout_ms) {
    std::string last = "window never had the expected size";
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
        const window_picture got = capture_window_picture(dpy, w, want.width, want.height);
        last = picture_difference(got, want);
        if (last.empty()) return last;
        if (!picture_difference(got, also).empty()) return "a picture of neither phase: " + last;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    return "the phase did not change: " + last;
}

struct TextDisplayWindowTest : ::testing::Test {
    Display *dpy = nullptr;
    child_process child;
    Window window = 0;
    go_directory go_dir;

    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display: run through tools/test, which starts Xvfb";
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr) << "cannot open display " << getenv("DISPLAY");
        XSetErrorHandler(ignore_x_errors);
        ASSERT_TRUE(go_dir.create());
    }
    void TearDown() override {
        if (window) send_delete_window(dpy, window);
        if (child.pid > 0) {
            EXPECT_EQ(wait_for_exit(child, kTimeoutMs), 0);
        }
        if (dpy) XCloseDisplay(dpy);
    }
    // Starts the probe on a scene, waits for its window and brings it fully on screen (without a window
    // manager it sits at (-1, -1)) at the frame's size.
    void start(const char *scene, int width, int height, const std::string &font = "") {
        const char *asan = getenv("ASAN_OPTIONS");
        child = spawn_program(TEXT_DISPLAY_PROBE,
                              {std::string("ZV_PROBE=") + scene, "ZV_FONT=" + font, go_dir.env(),
                               std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"});
        window = find_window_by_name(dpy, "Untitled", kTimeoutMs);
        ASSERT_NE(window, 0u);
        XMoveWindow(dpy, window, 0, 0);
        XSync(dpy, False);
        ASSERT_TRUE(wait_for_size(dpy, window, width, height, kTimeoutMs));
    }
    void go(const char *step) { go_dir.go(step); }

    // The two phases alternate: the window shows phase 0, then 1, 0 and 1 again, and nothing else.
    void expect_phases_alternate(const window_picture &off, const window_picture &on) {
        ASSERT_EQ(wait_for_window_picture(dpy, window, off, kTimeoutMs), "");
        for (int flip = 1; flip <= 3; flip++)
            ASSERT_EQ(watch_until(dpy, window, flip % 2 ? on : off, flip % 2 ? off : on, kTimeoutMs), "")
                << "change " << flip;
    }
};

struct TextFontWindowTest : TextDisplayWindowTest, ::testing::WithParamInterface<text_font_screen> {};

TEST_P(TextFontWindowTest, ShowsEveryCharacterInTheFontsCells) {
    const text_font_screen &f = GetParam();
    expected_text s(f.columns, f.rows, f.font);
    for (int c = 0; c < 256; c++) {
        const char ch = char(c);
        s.put(kCharsetRow + c / f.columns, 1 + c % f.columns, charset_foreground(c), charset_background(c),
              &ch, 1);
    }
    s.put(f.rows, 3, kLastRowForeground, kLastRowBackground, kLastRowText, strlen(kLastRowText));
    const window_picture want = render(s, true, false, nullptr);
    ASSERT_EQ(want.width, f.columns * f.cell_width);
    ASSERT_EQ(want.height, f.rows * f.cell_height);
    start("font", want.width, want.height, std::to_string(f.font));
    EXPECT_EQ(wait_for_window_picture(dpy, window, want, kTimeoutMs), "");
}

INSTANTIATE_TEST_SUITE_P(Fonts, TextFontWindowTest, ::testing::ValuesIn(kTextFontScreens),
                         [](const auto &info) { return "font" + std::to_string(info.param.font); });

TEST_F(TextDisplayWindowTest, TheVisualPageIsShownWhileTheActivePageIsDrawnOn) {
    expected_text one(80, 25, 16), zero(80, 25, 16);
    one.put(kPageOne);
    zero.put(kPageZero);
    zero.put(kPageZeroLater);
    start("pages", 640, 400);
    ASSERT_EQ(wait_for_window_picture(dpy, window, render(one, true, false, nullptr), kTimeoutMs), "");
    go("flip");
    EXPECT_EQ(wait_for_window_picture(dpy, window, render(zero, true, false, nullptr), kTimeoutMs), "");
}

TEST_F(TextDisplayWindowTest, BlinkingTextAndTheCursorChangeTogetherOverDisplayTicks) {
    expected_text s(80, 25, 16);
    s.put(kBlinkRuns);
    // Scan lines 6 to 7: two lines at the bottom of the 16-line cell, which starts them from line 14.
    const expected_cursor cursor{kBlinkCursorRow, kBlinkCursorColumn, 13, 14};
    start("blink", 640, 400);
    expect_phases_alternate(render(s, true, false, &cursor), render(s, true, true, &cursor));
}

TEST_F(TextDisplayWindowTest, WithoutBlinkingTheBackgroundIsBrightAndOnlyTheCursorChanges) {
    expected_text s(80, 25, 16);
    s.put(kBlinkRuns);
    const std::string row(80, kHeldRowCharacter);
    s.put(kHeldRow, 1, 7, 0, row.data(), row.size());
    // Held past the full row, the cursor shows at the start of the next; scan lines 0 to 31 cover the
    // whole cell.
    const expected_cursor cursor{kHeldRow + 1, 1, 0, 15};
    const window_picture off = render(s, false, false, &cursor), on = render(s, false, true, &cursor);
    start("no_blink", 640, 400);
    expect_phases_alternate(off, on);
}

} // namespace
