// Pixel reads (func_point, point), the pixel-set statements, rectangle fills in the program's
// coordinates, and the viewport and world-window statements.
#include "libzv/video/images.h"
#include "libzv/video/pixels.h"
#include "tests/support/runtime_screen.h"
#include "tests/support/take_error.h"

#include <cstring>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

// Handles are negative and index img by their negation. The cast suits only images with four bytes
// a pixel. Callers address cell (x, y) as y * width + x, since rows follow each other without
// padding.
uint32_t *cells32(int32_t handle) {
    return reinterpret_cast<uint32_t *>(img[-handle].pixels);
}

struct Pixels : RuntimeScreen {
    // A width x height 32-bit screen whose pixel (x, y) holds x + 1000 * y + 1 (alpha 0, distinct).
    int32_t numbered_screen(int32_t width, int32_t height) {
        // The + 1 keeps pixel (0, 0) from holding 0, the value of an untouched cell. Values stay
        // distinct only while the width is at most 1000, because a wider row would run into the
        // next row's numbers.
        int32_t h = screen_image(width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) cells32(h)[y * width + x] = uint32_t(x + 1000 * y + 1);
        return h;
    }
    static double numbered(int32_t x, int32_t y) { return x + 1000 * y + 1; }
    // Everything the viewport and window statements may change.
    static auto coordinate_state() {
        // The tuple deduces value types and so copies the fields. A snapshot taken before a
        // statement stays fixed and can be compared with a second one afterwards, provided
        // write_page still names the same image.
        const img_struct *im = write_page;
        return std::tuple(im->view_left, im->view_top, im->view_right, im->view_bottom, im->view_origin_x,
                          im->view_origin_y, im->coord_mode, im->window_scale_x, im->window_scale_y,
                          im->window_offset_x, im->window_offset_y, im->window_x1, im->window_y1,
                          im->window_x2, im->window_y2, im->last_x, im->last_y, im->draw_angle,
                          im->draw_scale);
    }
};

TEST_F(Pixels, ReadsTheSourceImageNotTheDestination) {
    int32_t screen = screen_image(800, 600);
    int32_t loaded = func__newimage(10, 10, 32, 1);
    // Both images get a colour at (3, 4), each with its own row width in the index, so a read from
    // the wrong page returns the wrong colour instead of a plain zero.
    cells32(loaded)[4 * 10 + 3] = 0xFF102030;
    cells32(screen)[4 * 800 + 3] = 0xFF0000FF;

    sub__source(loaded);
    EXPECT_EQ(func__dest(), screen);
    // 0xFF102030 as an unsigned number. An opaque colour has its top bit set, so going through a
    // signed 32-bit value would make the result negative.
    EXPECT_EQ(func_point(3, 4, 1), 4279246896.0);
    EXPECT_EQ(func_point_general(3, 4, 1), 4279246896.0);
    EXPECT_EQ(func_point(0, 0, 1), 0.0); // transparent black
    EXPECT_EQ(point(3, 4), 0xFF102030u);

    // Source 0 goes back to the screen image, so the same coordinates now give the other colour.
    sub__source(0);
    EXPECT_EQ(func_point(3, 4, 1), double(0xFF0000FF));
    EXPECT_EQ(take_error(), 0);
}

TEST_F(Pixels, CoordinatesRoundToNearestTiesToEven) {
    numbered_screen(8, 4);
    // Halves go to the even neighbour: 2.5 gives 2 but 3.5 gives 4. -0.5 rounds to zero and
    // therefore still lies inside the image. Both read functions must agree on each case.
    struct {
        float x, y;
        int32_t px, py;
    } cases[] = {
        {2.5f, 0, 2, 0},  {3.5f, 0, 4, 0}, {-0.5f, 0, 0, 0}, {0.5f, 0, 0, 0}, {1.49f, 0, 1, 0},
        {1.51f, 0, 2, 0}, {6.5f, 0, 6, 0}, {0, 1.5f, 0, 2},  {0, 2.5f, 0, 2}, {5.5f, 0.5f, 6, 0},
    };
    for (auto c : cases) {
        EXPECT_EQ(func_point(c.x, c.y, 1), numbered(c.px, c.py)) << c.x << ", " << c.y;
        EXPECT_EQ(func_point_general(c.x, c.y, 1), numbered(c.px, c.py)) << c.x << ", " << c.y;
    }
}

TEST_F(Pixels, OutsideTheImageReadsMinusOneWithoutError) {
    numbered_screen(8, 4);
    // The bounds test comes after rounding: -0.51 becomes -1, 7.5 becomes column 8 of 0..7, and
    // 3.5 becomes row 4 of 0..3. The two huge values do not fit in 32 bits and must not wrap round
    // into the image.
    struct {
        float x, y;
    } cases[] = {{-1, 0}, {8, 0}, {0, 4}, {0, -1}, {-0.51f, 0}, {7.5f, 0}, {0, 3.5f}, {1e10f, 0}, {0, -3e9f}};
    for (auto c : cases) {
        EXPECT_EQ(func_point(c.x, c.y, 1), -1.0) << c.x << ", " << c.y;
        EXPECT_EQ(func_point_general(c.x, c.y, 1), -1.0) << c.x << ", " << c.y;
    }
    EXPECT_EQ(take_error(), 0);
}

TEST_F(Pixels, TextSourceIsAnIllegalCall) {
    // The fixture starts on a text page. The test relies on that, so it stops here if the start
    // state ever changes.
    ASSERT_TRUE(read_page->is_text);
    EXPECT_EQ(func_point(0, 0, 1), 0.0);
    EXPECT_EQ(take_error(), 5);
}

TEST_F(Pixels, PaletteImagesReadTheMaskedIndex) {
    int32_t h13 = func__newimage(4, 4, 13, 1);
    int32_t h12 = func__newimage(4, 4, 12, 1);
    // Byte 5 is pixel (1, 1) of a 4-wide image. The 13 image returns the whole byte, 200, while
    // the 12 image keeps only the low four bits, so 0xFF reads as 15.
    img[-h13].pixels[5] = 200;
    img[-h12].pixels[5] = 0xFF;
    sub__source(h13);
    EXPECT_EQ(func_point(1, 1, 1), 200.0);
    sub__source(h12);
    EXPECT_EQ(func_point(1, 1, 1), 15.0);
    EXPECT_EQ(point(1, 1), 15u);
}

TEST_F(Pixels, ViewportMapsThroughItsOrigin) {
    int32_t h = numbered_screen(64, 64);
    // The last argument is a set of flags: 1 says corners are given, 2 makes coordinates absolute,
    // 4 asks for a fill and 8 for a border. With 1 alone the origin is the top left corner, so (2,
    // 3) is pixel (12, 23).
    zvg_sub_view(10, 20, 30, 40, 0, 0, 1);
    EXPECT_EQ(func_point(2, 3, 1), numbered(12, 23));
    EXPECT_EQ(func_point(-1, 3, 1), -1.0); // pixel 9, left of the viewport
    EXPECT_EQ(func_point(21, 0, 1), -1.0); // pixel 31
    // The corners are inclusive: (20, 20) is the viewport's last pixel, (30, 40).
    EXPECT_EQ(func_point(20, 20, 1), numbered(30, 40));
    EXPECT_EQ(func_point(0, 21, 1), -1.0); // pixel row 41

    // The corners are image pixels even while another viewport is in force. Taken relative to the
    // old origin they would start at (20, 40), and pixel (12, 23) would be outside.
    zvg_sub_view(10, 20, 30, 40, 0, 0, 1 | 2); // absolute coordinates
    EXPECT_EQ(func_point(12, 23, 1), numbered(12, 23));
    EXPECT_EQ(func_point(5, 5, 1), -1.0);
    (void)h;
}

TEST_F(Pixels, WorldWindowMapsInSinglePrecision) {
    // 201 x 101 pixels leave 200 and 100 steps between the first and last pixel, so a 100 x 50
    // world gets a scale of exactly 2 both ways.
    numbered_screen(201, 101);
    zvg_sub_window(0, 0, 100, 50, 1); // y grows upwards: pixel = (2x, 100 - 2y)
    EXPECT_EQ(func_point(10, 10, 1), numbered(20, 80));
    EXPECT_EQ(func_point(10.25f, 10, 1), numbered(20, 80)); // 20.5 rounds to 20
    EXPECT_EQ(func_point(10.75f, 10, 1), numbered(22, 80)); // 21.5 rounds to 22
    EXPECT_EQ(func_point(0, 50, 1), numbered(0, 0));
    // 100 - 2 * 51 is -2, above the top row.
    EXPECT_EQ(func_point(0, 51, 1), -1.0);

    zvg_sub_window(0, 0, 100, 50, 1 | 2); // screen orientation: pixel = (2x, 2y)
    EXPECT_EQ(func_point(10, 10, 1), numbered(20, 20));
    EXPECT_EQ(func_point(100, 50, 1), numbered(200, 100));
}

TEST_F(Pixels, WindowOverAViewportPutsWorldZeroAtItsBottomLeft) {
    numbered_screen(201, 101);
    zvg_sub_view(0, 10, 200, 60, 0, 0, 1); // origin (0, 10)
    // The viewport is 51 rows high, giving 50 steps for 50 world units. The offset counts from the
    // viewport's origin: world y 0 is 50 + 10 = pixel row 60, and world y 51 is -1 + 10 = row 9,
    // just above the viewport.
    zvg_sub_window(0, 0, 100, 50, 1);      // scale (2, -1), offset (0, 50)
    EXPECT_EQ(write_page->window_offset_y, 50.0f);
    EXPECT_EQ(func_point(0, 0, 1), numbered(0, 60));
    EXPECT_EQ(func_point(100, 50, 1), numbered(200, 10));
    EXPECT_EQ(func_point(0, 51, 1), -1.0);
}

TEST_F(Pixels, CursorQuery) {
    screen_image(201, 101);
    write_page->last_x = 10.5f;
    write_page->last_y = 21.5f;
    // A last argument of 0 turns the call into a cursor query on the destination, and the second
    // argument, 99 here, is ignored. Selectors 0 and 1 give the position in rounded pixels, 2 and
    // 3 the stored values unrounded. The selector itself is rounded too, so 2.5 acts as 2.
    struct {
        float n;
        double result;
    } cases[] = {{0, 10}, {1, 22}, {2, 10.5}, {3, 21.5}, {1.4f, 22}, {2.5f, 10.5}};
    for (auto c : cases) EXPECT_EQ(func_point(c.n, 99, 0), c.result) << c.n;
    EXPECT_EQ(take_error(), 0);

    // 3.5 is refused because it rounds to 4. The error is taken after each call so that every
    // selector has to raise its own.
    for (float n : {4.0f, -1.0f, 3.5f}) {
        EXPECT_EQ(func_point(n, 0, 0), 0.0) << n;
        EXPECT_EQ(take_error(), 5) << n;
    }

    // The cursor is set after the window statement because that statement converts the cursor into
    // the new units. Selectors 0 and 1 then scale world units back to pixels, while 2 returns the
    // world value.
    zvg_sub_window(0, 0, 100, 50, 1 | 2); // scale 2, offset 0
    write_page->last_x = 10.25f;          // 20.5 pixels
    write_page->last_y = 3;
    EXPECT_EQ(func_point(0, 0, 0), 20.0);
    EXPECT_EQ(func_point(1, 0, 0), 6.0);
    EXPECT_EQ(func_point(2, 0, 0), 10.25);
}

TEST_F(Pixels, CursorQueryOnTextDestinationIsAnIllegalCall) {
    EXPECT_EQ(func_point(0, 0, 0), 0.0);
    EXPECT_EQ(take_error(), 5);
}

TEST_F(Pixels, PsetAndPreset) {
    int32_t h = screen_image(16, 16);
    // Captures the handle and looks the cell up again at each call, so it sees the current
    // contents.
    auto at = [&](int32_t x, int32_t y) { return cells32(h)[y * 16 + x]; };

    // In the last argument 2 says a colour is given and 1 makes the position relative to the
    // cursor.
    sub_pset(5, 6, 0xFF112233, 2);
    EXPECT_EQ(at(5, 6), 0xFF112233u);
    EXPECT_EQ(write_page->draw_color, 0xFF112233u);
    EXPECT_EQ(write_page->last_x, 5.0f);
    EXPECT_EQ(write_page->last_y, 6.0f);

    // The cursor stands at (5, 6), so a step of (1, 2) lands on (6, 8).
    sub_pset(1, 2, 0xFF445566, 1 | 2); // relative
    EXPECT_EQ(at(6, 8), 0xFF445566u);
    EXPECT_EQ(write_page->last_x, 6.0f);

    // Without flag 2 the colour argument is ignored, and the default is used rather than the
    // colour drawn last.
    sub_pset(7.5f, 1, 0, 0); // default colour, 7.5 to 8
    EXPECT_EQ(at(8, 1), 0xFFFFFFFFu);
    sub_preset(9, 1, 0, 0); // background colour
    EXPECT_EQ(at(9, 1), 0xFF000000u);
    EXPECT_EQ(write_page->draw_color, 0xFF000000u);
    sub_preset(10, 1, 0xFFABCDEF, 2);
    EXPECT_EQ(at(10, 1), 0xFFABCDEFu);

    std::vector<uint32_t> before(cells32(h), cells32(h) + 256);
    // Unclipped, (16, 0) would hit cell 16, which is (0, 1), and (-1, 3) would hit cell 47, which
    // is (15, 2). Both lie within the buffer, so comparing all 256 cells would reveal either
    // write.
    sub_pset(16, 0, 0xFF0000FF, 2); // outside: skipped, the cursor still moves
    sub_pset(-1, 3, 0xFF0000FF, 2);
    EXPECT_EQ(write_page->last_x, -1.0f);
    zvg_sub_view(2, 2, 4, 4, 0, 0, 1 | 2);
    sub_pset(5, 5, 0xFF0000FF, 2); // inside the image, outside the viewport
    EXPECT_EQ(std::vector<uint32_t>(cells32(h), cells32(h) + 256), before);
    // A point inside the viewport still draws, which shows the skipped ones were clipped and not
    // disabled altogether.
    sub_pset(3, 3, 0xFF0000FF, 2);
    EXPECT_EQ(at(3, 3), 0xFF0000FFu);
    EXPECT_EQ(take_error(), 0);
}

TEST_F(Pixels, PsetRefusesTextAndWaitsOutPendingErrors) {
    sub_pset(1, 1, 1, 2);
    EXPECT_EQ(take_error(), 5);

    int32_t h = screen_image(4, 4);
    // With an error already pending the statement does nothing: the pixel and the cursor stay as
    // they were, and the first error code is kept.
    error(7);
    sub_pset(1, 1, 0xFF0000FF, 2);
    EXPECT_EQ(take_error(), 7);
    EXPECT_EQ(cells32(h)[5], 0u);
    EXPECT_EQ(write_page->last_x, 2.0f); // the centre, untouched
}

TEST_F(Pixels, BoxfillOrdersMapsAndClips) {
    int32_t h = screen_image(12, 10);
    auto count = [&](uint32_t c) {
        int n = 0;
        for (int i = 0; i < 120; ++i) n += cells32(h)[i] == c;
        return n;
    };
    // Both corners are included: columns 2..5 and rows 1..4 make 16 pixels.
    zv32_boxfill(5, 4, 2, 1, 0xFF00FF00); // corners in either order
    EXPECT_EQ(count(0xFF00FF00), 4 * 4);
    EXPECT_EQ(cells32(h)[1 * 12 + 2], 0xFF00FF00u);
    EXPECT_EQ(cells32(h)[4 * 12 + 5], 0xFF00FF00u);

    zvg_sub_view(8, 6, 11, 9, 0, 0, 1);           // origin (8, 6)
    // In pixels the corners are (3, 1) and (9.5, 6.4), which rounds to (10, 6). Clipping at the
    // origin (8, 6) leaves three pixels of one row.
    zv32_boxfill(-5, -5, 1.5f, 0.4f, 0xFFFF0000); // clipped to pixels 8..10 x 6
    EXPECT_EQ(count(0xFFFF0000), 3);
    EXPECT_EQ(cells32(h)[6 * 12 + 10], 0xFFFF0000u);
    // This maps to (-1, -3)..(7, 5). Such a rectangle must be dropped, since clamping both corners
    // to the viewport would paint its edge.
    zv32_boxfill(-9, -9, -1, -1, 0xFF0000FF); // wholly left of the viewport
    EXPECT_EQ(count(0xFF0000FF), 0);

    // The viewport belongs to the image, so the new destination starts with plain pixel
    // coordinates. 0x1F masked to four bits is 15.
    int32_t pal = func__newimage(4, 4, 12, 1); // one-byte: the colour masked
    sub__dest(pal);
    zv32_boxfill(0, 0, 1, 0, 0x1F);
    EXPECT_EQ(img[-pal].pixels[0], 15);
    EXPECT_EQ(img[-pal].pixels[1], 15);
    EXPECT_EQ(img[-pal].pixels[2], 0);
}

// The viewport statement.

TEST_F(Pixels, ViewRefusesCornersOutsideAndOptionsWithoutCorners) {
    screen_image(20, 10);
    auto before = coordinate_state();
    // The first four rows each put one corner just outside the 20 x 10 image. The others give
    // options without flag 1, singly and all together (14).
    struct {
        int32_t x1, y1, x2, y2, passed;
    } cases[] = {{0, 0, 20, 5, 1}, {-1, 0, 5, 5, 1}, {0, 0, 5, 10, 1}, {0, -1, 5, 5, 1},
                 {0, 0, 0, 0, 2},  {0, 0, 0, 0, 4},  {0, 0, 0, 0, 8},  {0, 0, 0, 0, 14}};
    for (auto c : cases) {
        zvg_sub_view(c.x1, c.y1, c.x2, c.y2, 0, 0, c.passed);
        EXPECT_EQ(take_error(), 5) << c.x1 << " " << c.x2 << " " << c.passed;
        // A refusal must come before any field is changed; this also keeps the one snapshot valid
        // for the next case.
        EXPECT_EQ(coordinate_state(), before);
    }
}

TEST_F(Pixels, ViewOnTextCellsSetsTheViewportAndDrawsNothing) {
    const int32_t h = func__newimage(80, 25, 0, 1);
    sub__dest(h);
    uint16_t *cells = reinterpret_cast<uint16_t *>(img[-h].pixels);
    // A varied pattern makes a stray write to the cells visible in the comparison.
    for (int i = 0; i < 80 * 25; ++i) cells[i] = uint16_t(0x1E00 + i % 256);
    const std::vector<uint16_t> before(cells, cells + 80 * 25);

    zvg_sub_view(10, 20, 2, 3, 0xFFFFFFFF, 0xFFFFFFFF, 1 | 4 | 8); // fill and border: no pixels to set
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(std::vector<uint16_t>(cells, cells + 80 * 25), before);
    EXPECT_EQ(write_page->view_left, 2);
    EXPECT_EQ(write_page->view_bottom, 20);
    EXPECT_EQ(write_page->view_origin_y, 3);
    EXPECT_EQ(write_page->coord_mode, 1);

    zvg_sub_view(0, 0, 80, 1, 0, 0, 1); // the corners are still checked, in cells
    EXPECT_EQ(take_error(), 5);
    // No flags at all restores the full 80 x 25 cells and mode 0.
    zvg_sub_view(0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(write_page->view_right, 79);
    EXPECT_EQ(write_page->view_bottom, 24);
    EXPECT_EQ(write_page->coord_mode, 0);
}

TEST_F(Pixels, ViewOrdersCornersAndSetsTheOrigin) {
    screen_image(64, 48);
    // Non-default values, so that the reset to angle 0 and scale 1 by the viewport statement can
    // be seen.
    write_page->draw_angle = 45;
    write_page->draw_scale = 3;
    zvg_sub_view(30, 40, 10, 20, 0, 0, 1);
    EXPECT_EQ(write_page->view_left, 10);
    EXPECT_EQ(write_page->view_top, 20);
    EXPECT_EQ(write_page->view_right, 30);
    EXPECT_EQ(write_page->view_bottom, 40);
    EXPECT_EQ(write_page->view_origin_x, 10);
    EXPECT_EQ(write_page->view_origin_y, 20);
    EXPECT_EQ(write_page->coord_mode, 1);
    EXPECT_EQ(write_page->draw_angle, 0);
    EXPECT_EQ(write_page->draw_scale, 1);

    // The rectangle is the same, but absolute coordinates keep the origin at (0, 0).
    zvg_sub_view(30, 40, 10, 20, 0, 0, 1 | 2);
    EXPECT_EQ(write_page->view_origin_x, 0);
    EXPECT_EQ(write_page->view_origin_y, 0);

    zvg_sub_view(0, 0, 0, 0, 0, 0, 0); // back to the whole image
    EXPECT_EQ(write_page->view_left, 0);
    EXPECT_EQ(write_page->view_top, 0);
    EXPECT_EQ(write_page->view_right, 63);
    EXPECT_EQ(write_page->view_bottom, 47);
    EXPECT_EQ(write_page->coord_mode, 0);
    EXPECT_EQ(take_error(), 0);
}

TEST_F(Pixels, ViewFillsAndFrames) {
    const uint32_t fill = 0xFF0000FF, border = 0xFFFF0000;
    int32_t h = screen_image(12, 12);
    zvg_sub_view(4, 5, 8, 9, fill, border, 1 | 4 | 8);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            // The fill covers the viewport, corners included. The frame lies one pixel outside it,
            // on columns 3 and 9 and rows 4 and 10.
            const bool in = x >= 4 && x <= 8 && y >= 5 && y <= 9;
            const bool ring = !in && x >= 3 && x <= 9 && y >= 4 && y <= 10;
            EXPECT_EQ(cells32(h)[y * 12 + x], in ? fill : ring ? border : 0u) << x << ", " << y;
        }

    // At the image's corner only the frame's right and bottom sides exist.
    std::memset(cells32(h), 0, 12 * 12 * 4);
    zvg_sub_view(0, 0, 2, 2, fill, border, 1 | 8);
    int n = 0;
    for (int i = 0; i < 144; ++i) n += cells32(h)[i] == border;
    // Column 3 and row 3 have four pixels each and share (3, 3): 4 + 4 - 1 = 7.
    EXPECT_EQ(n, 7);
    EXPECT_EQ(cells32(h)[3 * 12 + 3], border);
}

// The world-window statement.

TEST_F(Pixels, WindowRefusals) {
    screen_image(20, 10);
    auto before = coordinate_state();
    zvg_sub_window(0, 0, 0, 0, 2); // orientation without corners
    EXPECT_EQ(take_error(), 5);
    // Equal x or y corners span no world units, so no finite scale exists.
    zvg_sub_window(1, 0, 1, 5, 1);
    EXPECT_EQ(take_error(), 5);
    zvg_sub_window(0, 2, 5, 2, 1);
    EXPECT_EQ(take_error(), 5);
    EXPECT_EQ(coordinate_state(), before);

    // These corners are valid, so the refusal comes from the text destination alone.
    sub__dest(func__newimage(80, 25, 0, 1));
    zvg_sub_window(0, 0, 1, 1, 1);
    EXPECT_EQ(take_error(), 5);
}

TEST_F(Pixels, WindowScalesAndOffsets) {
    screen_image(201, 101);
    zvg_sub_window(100, 0, 0, 50, 1); // corners in any order; y grows upwards
    EXPECT_EQ(write_page->coord_mode, 2);
    EXPECT_EQ(write_page->window_scale_x, 2.0f);
    EXPECT_EQ(write_page->window_scale_y, -2.0f);
    EXPECT_EQ(write_page->window_offset_x, 0.0f);
    EXPECT_EQ(write_page->window_offset_y, 100.0f);
    EXPECT_EQ(write_page->window_x1, 0.0f);
    // window_y1 is the world y at the top edge and window_y2 the one at the bottom, so with y
    // growing upwards y1 is the larger.
    EXPECT_EQ(write_page->window_y1, 50.0f);
    EXPECT_EQ(write_page->window_x2, 100.0f);
    EXPECT_EQ(write_page->window_y2, 0.0f);
    // The cursor was the centre (100.5, 50.5) in pixels; now it is in world units.
    EXPECT_EQ(write_page->last_x, 50.25f);
    EXPECT_EQ(write_page->last_y, 24.75f);

    // 200 steps over 100 units give scale 2, and x -50 must land on pixel 0, hence the offset 100.
    // The cursor passes through pixels using the old scale first: 50.25 * 2 = 100.5.
    zvg_sub_window(-50, 100, 50, 0, 1 | 2); // screen orientation
    EXPECT_EQ(write_page->window_scale_x, 2.0f);
    EXPECT_EQ(write_page->window_scale_y, 1.0f);
    EXPECT_EQ(write_page->window_offset_x, 100.0f);
    EXPECT_EQ(write_page->window_offset_y, 0.0f);
    EXPECT_EQ(write_page->window_y1, 0.0f);
    EXPECT_EQ(write_page->window_y2, 100.0f);
    EXPECT_EQ(write_page->last_x, 0.25f); // (100.5 - 100) / 2
    EXPECT_EQ(write_page->last_y, 50.5f);

    // Without corners: pixels again, the cursor keeps its pixel position.
    zvg_sub_window(0, 0, 0, 0, 0);
    EXPECT_EQ(write_page->coord_mode, 0);
    EXPECT_EQ(write_page->window_scale_x, 1.0f);
    EXPECT_EQ(write_page->window_offset_x, 0.0f);
    EXPECT_EQ(write_page->window_x2, 200.0f);
    EXPECT_EQ(write_page->window_y2, 100.0f);
    EXPECT_EQ(write_page->last_x, 100.5f);
    EXPECT_EQ(write_page->last_y, 50.5f);
    EXPECT_EQ(take_error(), 0);
}

TEST_F(Pixels, IdentityWindowLeavesPlainPixels) {
    screen_image(201, 101);
    write_page->last_x = 7.5f;
    // This window gives scale 1 and offset 0, so it is stored as mode 0, plain pixels. Mode 1
    // stands for a viewport alone and mode 2 for a window that really converts.
    zvg_sub_window(0, 0, 200, 100, 1 | 2);
    EXPECT_EQ(write_page->coord_mode, 0);
    EXPECT_EQ(write_page->window_scale_y, 1.0f);
    EXPECT_EQ(write_page->last_x, 7.5f);

    zvg_sub_view(10, 10, 20, 20, 0, 0, 1); // with a viewport, removing the window leaves mode 1
    zvg_sub_window(0, 0, 0, 0, 0);
    EXPECT_EQ(write_page->coord_mode, 1);
}

TEST_F(Pixels, ViewRecomputesAWindowInForce) {
    screen_image(201, 101);
    zvg_sub_window(0, 0, 100, 50, 1);
    // The window keeps its world corners and is fitted to the new viewport: 100 steps over 100
    // units and 50 over 50, so the scales halve.
    zvg_sub_view(0, 0, 100, 50, 0, 0, 1);
    EXPECT_EQ(write_page->coord_mode, 2);
    EXPECT_EQ(write_page->window_scale_x, 1.0f);
    EXPECT_EQ(write_page->window_scale_y, -1.0f);
    EXPECT_EQ(write_page->window_offset_x, 0.0f);
    EXPECT_EQ(write_page->window_offset_y, 50.0f); // window_y2 < window_y1: -y2 * scale + view_bottom
    // Removing the viewport does not remove the window; its scale and offset are worked out again
    // for the whole image.
    zvg_sub_view(0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(write_page->coord_mode, 2);
    EXPECT_EQ(write_page->window_scale_x, 2.0f);
    EXPECT_EQ(write_page->window_offset_y, 100.0f);
}

} // namespace
