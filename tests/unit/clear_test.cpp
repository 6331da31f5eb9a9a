// Clearing the destination and other images: methods, colours, cursors and refusals.
#include "libzv/keyboard/function_keys.h"
#include "libzv/video/colors.h"
#include "libzv/video/images.h"
#include "libzv/video/pixels.h"
#include "tests/support/runtime_screen.h"
#include "tests/support/take_error.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Clear : RuntimeScreen {
    static uint32_t *cells32(int32_t handle) { return reinterpret_cast<uint32_t *>(img[-handle].pixels); }
    static uint16_t *cells16(int32_t handle) { return reinterpret_cast<uint16_t *>(img[-handle].pixels); }
    static std::vector<uint32_t> all32(int32_t handle) {
        const img_struct &im = img[-handle];
        return {cells32(handle), cells32(handle) + size_t(im.width) * im.height};
    }
    // Rows first..last (inclusive) of a 32-bit image all hold c, and no other row does.
    static void expect_rows32(int32_t handle, int32_t first, int32_t last, uint32_t c) {
        const img_struct &im = img[-handle];
        for (int32_t y = 0; y < im.height; ++y) {
            const uint32_t *row = cells32(handle) + size_t(y) * im.width;
            const bool all = std::all_of(row, row + im.width, [&](uint32_t v) { return v == c; });
            EXPECT_EQ(all, y >= first && y <= last) << "row " << y;
        }
    }
    // Scribbles on the destination's pixels and cursors so a clear has something to undo.
    static void dirty() {
        img_struct *im = write_page;
        std::fill(im->pixels, im->pixels + size_t(im->width) * im->height * im->pixel_bytes, uint8_t(0x5A));
        im->cursor_row = 5;
        im->cursor_column = 7;
        im->last_x = 3;
        im->last_y = 4;
        im->draw_angle = 90;
        im->draw_scale = 2;
    }
};

TEST_F(Clear, TheProgramsScreen) {
    int32_t h = screen_image(800, 600);
    dirty();
    sub_clsDest(0, 0, 0, 0);
    EXPECT_EQ(take_error(), 0);
    std::vector<uint32_t> px = all32(h);
    EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint32_t v) { return v == 0xFF000000; }));
    EXPECT_EQ(write_page->cursor_row, 1);
    EXPECT_EQ(write_page->cursor_column, 1);
    EXPECT_EQ(write_page->last_x, 400.0f);
    EXPECT_EQ(write_page->last_y, 300.0f);
    EXPECT_EQ(write_page->draw_angle, 0);
    EXPECT_EQ(write_page->draw_scale, 1);
}

TEST_F(Clear, AHalfTransparentColourReplacesExactly) {
    int32_t h = screen_image(30, 20);
    std::fill(cells32(h), cells32(h) + 600, 0xFF112233u);
    for (int32_t method : {-1, 0, 1}) { // omitted, whole image, viewport
        sub_cls(method, 0x80445566, method < 0 ? 2 : 3);
        std::vector<uint32_t> px = all32(h);
        EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint32_t v) { return v == 0x80445566; })) << method;
        EXPECT_EQ(write_page->blend_off, 0) << method; // blending is back on afterwards
        std::fill(cells32(h), cells32(h) + 600, 0xFF112233u);
    }
}

TEST_F(Clear, BadMethodChangesNothing) {
    int32_t h = screen_image(16, 8);
    dirty();
    std::vector<uint32_t> before = all32(h);
    for (int32_t method : {3, -1, 100}) {
        sub_cls(method, 0, 1);
        EXPECT_EQ(take_error(), 5) << method;
        EXPECT_EQ(all32(h), before);
        EXPECT_EQ(write_page->cursor_row, 5);
        EXPECT_EQ(write_page->last_x, 3.0f);
        EXPECT_EQ(write_page->draw_angle, 90);
    }
}

TEST_F(Clear, PendingErrorChangesNothing) {
    int32_t h = screen_image(16, 8);
    dirty();
    std::vector<uint32_t> before = all32(h);
    error(7);
    sub_cls(0, 0, 0);
    EXPECT_EQ(take_error(), 7);
    EXPECT_EQ(all32(h), before);
    EXPECT_EQ(write_page->cursor_row, 5);
}

TEST_F(Clear, TextWindowOnA32BitImage) {
    int32_t h = screen_image(800, 600); // font 16: text window rows 1 to 36, pixel rows 0 to 575
    dirty();
    write_page->print_top_row = 3;
    key_display_redraw = 1;
    sub_cls(2, 0xFF0000FF, 3);
    expect_rows32(h, 32, 575, 0xFF0000FF);
    EXPECT_EQ(cells32(h)[31 * 800], 0x5A5A5A5Au);
    EXPECT_EQ(cells32(h)[576 * 800], 0x5A5A5A5Au);
    EXPECT_EQ(write_page->cursor_row, 3);
    EXPECT_EQ(write_page->cursor_column, 1);
    EXPECT_EQ(write_page->last_x, 3.0f); // the graphics cursor stays
    EXPECT_EQ(key_display_redraw, 1);    // no function-key update for a graphics text-window clear
}

TEST_F(Clear, TextWindowOnAOneByteImage) {
    int32_t h = screen_image(320, 200, 13); // font 8: rows 1 to 24, pixel rows 0 to 191
    dirty();
    write_page->print_top_row = 2;
    sub_cls(2, 0x1C3, 3); // above the colour mask
    EXPECT_EQ(take_error(), 5);
    sub_cls(2, 0xC3, 3);
    for (int32_t y = 0; y < 200; ++y)
        EXPECT_EQ(img[-h].pixels[y * 320 + 17], y >= 8 && y <= 191 ? 0xC3 : 0x5A) << y;
}

TEST_F(Clear, OneByteImageWholeAndViewport) {
    int32_t h = screen_image(320, 200, 13);
    dirty();
    sub_cls(0, 0, 0); // background colour 0
    EXPECT_TRUE(std::all_of(img[-h].pixels, img[-h].pixels + 64000, [](uint8_t v) { return v == 0; }));
    EXPECT_EQ(write_page->last_x, 160.0f);
    EXPECT_EQ(write_page->last_y, 100.0f);

    zvg_sub_view(10, 20, 19, 29, 0, 0, 1);
    sub_cls(0, 9, 2); // method omitted: the viewport only
    int n = 0;
    for (int i = 0; i < 64000; ++i) n += img[-h].pixels[i] == 9;
    EXPECT_EQ(n, 100);
    EXPECT_EQ(img[-h].pixels[20 * 320 + 10], 9);
    EXPECT_EQ(write_page->last_x, 5.0f); // the middle of the viewport, in its own coordinates
    sub_cls(0, 4, 3);                    // method 0: everything, whatever the viewport
    EXPECT_TRUE(std::all_of(img[-h].pixels, img[-h].pixels + 64000, [](uint8_t v) { return v == 4; }));
}

TEST_F(Clear, ColourAboveTheMaskOfAPaletteImage) {
    int32_t h = screen_image(64, 32, 12); // 16 colours
    dirty();
    sub_cls(0, 16, 3);
    EXPECT_EQ(take_error(), 5);
    EXPECT_EQ(img[-h].pixels[0], 0x5A);
    EXPECT_EQ(write_page->cursor_row, 5);
    sub_cls(0, 15, 3);
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(img[-h].pixels[0], 15);
}

TEST_F(Clear, TextImageUsesTheAttribute) {
    // The start-up text screen: 80 x 25, text window rows 1 to 24.
    int32_t h = func__dest();
    uint16_t *cells = cells16(h);
    auto row_is = [&](int32_t row, uint16_t v) {
        return std::all_of(cells + (row - 1) * 80, cells + row * 80, [&](uint16_t c) { return c == v; });
    };
    std::fill(cells, cells + 2000, uint16_t(0x0741));
    write_page->print_top_row = 3;
    write_page->print_bottom_row = 10;
    write_page->cursor_row = 8;
    write_page->default_color = 16 + 14; // blinking yellow
    key_display_redraw = 1;

    sub_cls(0, 1 + 8, 2); // background 1 (bit 3 of the colour is not an attribute bit here)
    const uint16_t blank = 0x20 | (14 + (1 << 4) + 128) << 8;
    for (int32_t row = 1; row <= 25; ++row)
        EXPECT_TRUE(row_is(row, (row >= 3 && row <= 10) || row == 25 ? blank : 0x0741)) << row;
    EXPECT_EQ(write_page->cursor_row, 3);
    EXPECT_EQ(key_display_redraw, 0);

    std::fill(cells, cells + 2000, uint16_t(0x0741));
    sub_cls(1, 1, 3); // graphics viewport only: text untouched
    EXPECT_TRUE(row_is(5, 0x0741));
    sub_cls(2, 1, 3); // the text window
    EXPECT_TRUE(row_is(2, 0x0741));
    EXPECT_TRUE(row_is(3, blank));
    EXPECT_TRUE(row_is(25, 0x0741));
    sub_cls(0, 0, 1); // everything, background colour 0
    EXPECT_TRUE(row_is(1, 0x20 | (14 + 128) << 8));
    EXPECT_TRUE(row_is(25, 0x20 | (14 + 128) << 8));
    EXPECT_EQ(take_error(), 0);
}

TEST_F(Clear, ViewportUnderAWorldWindow) {
    int32_t h = screen_image(40, 30);
    zvg_sub_view(10, 10, 29, 19, 0, 0, 1);
    zvg_sub_window(0, 0, 1, 1, 1);
    sub_cls(1, 0xFF00FF00, 3);
    int n = 0;
    for (uint32_t v : all32(h)) n += v == 0xFF00FF00;
    EXPECT_EQ(n, 20 * 10);
    EXPECT_EQ(cells32(h)[10 * 40 + 10], 0xFF00FF00u);
    EXPECT_EQ(cells32(h)[19 * 40 + 29], 0xFF00FF00u);
    // The cursor: 20 / scale_x / 2 + offset_x and 10 / scale_y / 2 + offset_y.
    EXPECT_EQ(write_page->last_x, 20 / write_page->window_scale_x / 2 + write_page->window_offset_x);
    EXPECT_EQ(write_page->last_y, 10 / write_page->window_scale_y / 2 + write_page->window_offset_y);
}

TEST_F(Clear, AWorldWindowThatMissesPartOfTheViewportFillsOnlyWhatItCovers) {
    // The fill maps the window rectangle, which an absolute viewport or a later viewport away from the
    // top leaves partly outside the viewport. Viewport (10, 5)-(29, 19): 300 pixels.
    struct {
        const char *order;
        bool window_first, absolute;
        int32_t window_passed, filled, left, top;
    } const cases[] = {
        {"relative viewport, then window", false, false, 1, 300, 10, 5},
        {"absolute viewport, then window", false, true, 1 | 2, 100, 10, 5},
        {"window, then relative viewport", true, false, 1, 200, 10, 10},
    };
    for (auto c : cases) {
        const int32_t h = screen_image(40, 30);
        if (c.window_first) zvg_sub_window(0, 0, 1, 1, c.window_passed);
        zvg_sub_view(10, 5, 29, 19, 0, 0, c.absolute ? 1 | 2 : 1);
        if (!c.window_first) zvg_sub_window(0, 0, 1, 1, c.window_passed);
        sub_cls(1, 0xFF00FF00, 3);
        int n = 0;
        for (uint32_t v : all32(h)) n += v == 0xFF00FF00;
        EXPECT_EQ(n, c.filled) << c.order;
        EXPECT_EQ(cells32(h)[c.top * 40 + c.left], 0xFF00FF00u) << c.order;
        EXPECT_EQ(take_error(), 0);
    }
}

TEST_F(Clear, ClsDestRestoresTheDestination) {
    int32_t screen = screen_image(20, 10);
    int32_t other = func__newimage(8, 4, 32, 1);
    sub_clsDest(0, 0xFF00FF00, other, 2 | 4);
    EXPECT_EQ(func__dest(), screen);
    std::vector<uint32_t> px = all32(other);
    EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint32_t v) { return v == 0xFF00FF00; }));
    EXPECT_EQ(cells32(screen)[0], 0u);

    sub_clsDest(3, 0, other, 1 | 4); // the clear refuses; the destination still comes back
    EXPECT_EQ(take_error(), 5);
    EXPECT_EQ(func__dest(), screen);

    sub_clsDest(0, 0, -4000, 4); // no such image
    EXPECT_EQ(take_error(), 258);
    EXPECT_EQ(func__dest(), screen);
}

} // namespace
