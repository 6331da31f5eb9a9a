// The screen: the start-up text screen, program images and legacy modes as the screen, page changes,
// the width statement, page copies, the legacy palette and colour statements, and the palettes.
#include "flag_reset.h"
#include "libzv/runtime_flags.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/src/storage/cmem.h"
#include "libzv/text/fonts.h"
#include "libzv/video/images.h"
#include "libzv/video/palettes.h"
#include "libzv/video/pixels.h"
#include "libzv/video/screen.h"
#include "tests/support/runtime_screen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Screen = RuntimeScreen;

// Returns a reference into img looked up through page[0] at each call. A mode change can put
// another image at page[0], so the tests call this again after one instead of keeping the
// reference.
const img_struct &page0() {
    return img[page[0]];
}

// An 80 x 25 page needs 80 * 25 * 2 = 4000 bytes, one character byte and one attribute byte per
// cell, and the pages lie 4096 bytes apart. Page 1 therefore starts at 0xB9000.
TEST_F(Screen, StartUpMakesEightTextPagesOverVideoMemory) {
    EXPECT_EQ(pages, 8u);
    EXPECT_EQ(page0().mode, 0);
    EXPECT_EQ(page0().width, 80);
    EXPECT_EQ(page0().height, 25);
    EXPECT_EQ(page0().font, 16);
    EXPECT_EQ(func__width(0, 1), 80);
    for (uint32_t n = 0; n < 8; n++) {
        const img_struct &p = img[page[n]];
        EXPECT_EQ(p.pixels, cmem + 0xB8000 + n * 4096) << n;
        // IMG_FREE_PIXELS is absent because the cells belong to cmem. Each text page does own its
        // palette.
        EXPECT_EQ(p.flags, IMG_SCREEN_PAGE | IMG_FREE_PALETTE) << n; // cells in video memory
        EXPECT_EQ(p.print_bottom_row, 24) << n;
    }
    EXPECT_EQ(cmem[0xB8000], 0x20);
    // The blank fill reaches the end of the 64 KB block, beyond the 8 * 4096 = 32768 bytes the
    // pages cover. The odd offset 65535 holds an attribute byte, the even offset 0 a character.
    EXPECT_EQ(cmem[0xB8000 + 65535], 0x07);
    // A handle is minus the index into img, which is why the index is negated here and why the
    // tests write img[-h] for a handle h.
    EXPECT_EQ(func__dest(), -int32_t(page[0]));
    EXPECT_EQ(func__source(), func__dest());
    EXPECT_EQ(func__display(), func__dest());
}

TEST_F(Screen, AProgramImageBecomesTheScreenUntouched) {
    int32_t h = func__newimage(800, 600, 32, 1);
    // A marker pixel: if the mode change cleared or reallocated the image, the value would be gone
    // when it is read back below.
    reinterpret_cast<uint32_t *>(img[-h].pixels)[12345] = 0x11223344;
    // The last argument is a bit mask of the arguments that were given: 1 for the mode or image
    // handle, 4 for the active page, 8 for the visible page. Arguments whose bit is unset are
    // passed as 0.
    zvg_screen(h, 0, 0, 0, 0, 1);
    EXPECT_EQ(new_error.load(), 0);
    EXPECT_EQ(pages, 1u);
    EXPECT_EQ(page[0], uint32_t(-h));
    EXPECT_EQ(func__dest(), h);
    EXPECT_EQ(func__source(), h);
    EXPECT_EQ(func__display(), h);
    EXPECT_EQ(reinterpret_cast<uint32_t *>(img[-h].pixels)[12345], 0x11223344u);
    EXPECT_EQ(sub_screen_keep_page0, 1);
    EXPECT_EQ(width8050switch, 0);

    // Set by hand so that a needless rebuild which invalidates the last frame would show up as a
    // changed value.
    screen_last_valid = 1;
    zvg_screen(h, 0, 0, 0, 0, 1); // the same screen again changes nothing
    EXPECT_EQ(screen_last_valid.load(), 1);

    // An image that is a page of the current screen must not be freed, as page[0] would be left
    // pointing at a dead entry. The call is refused with error 5.
    sub__freeimage(h, 1);
    EXPECT_EQ(new_error.load(), 5);
    clear_error();

    // Another mode takes the page flag off again: the image survives and can be freed.
    zvg_screen(13, 0, 0, 0, 0, 1);
    EXPECT_TRUE(img[-h].in_use);
    EXPECT_EQ(img[-h].flags & IMG_SCREEN_PAGE, 0u);
    sub__freeimage(h, 1);
    EXPECT_EQ(new_error.load(), 0);
}

// A refused call must fail before it touches the page table. Bad mode numbers and negative page
// numbers give error 5, and a handle that names no image gives 258. Mode 256 is good for
// func__newimage but is no screen number here.
TEST_F(Screen, RefusedCallsLeaveTheScreenAsItWas) {
    uint32_t before = page[0];
    struct Case {
        int32_t mode, active, visual, passed, error;
    } const cases[] = {
        {3, 0, 0, 1, 5},   {6, 0, 0, 1, 5},    {14, 0, 0, 1, 5},
        {256, 0, 0, 1, 5}, {-1, 0, 0, 1, 258}, {-9999, 0, 0, 1, 258},
        {0, -1, 0, 4, 5},  {0, 0, -2, 8, 5},   {-int32_t(page[3]), 0, 0, 1, 5}, // another page of this screen
    };
    for (const Case &c : cases) {
        // Clears the error of the case before, so that each code compared below comes from its own
        // call.
        clear_error();
        zvg_screen(c.mode, 0, c.active, c.visual, 0, c.passed);
        EXPECT_EQ(new_error.load(), c.error) << c.mode;
        EXPECT_EQ(page[0], before);
        EXPECT_EQ(pages, 8u);
        // The old page must still be in use: a call that freed it first and failed afterwards
        // would leave page[0] unchanged but dead.
        EXPECT_TRUE(img[before].in_use);
    }
}

TEST_F(Screen, LegacyGraphicsModes) {
    struct Case {
        int32_t mode, width, height, font;
        uint8_t bits;
    } const cases[] = {{13, 320, 200, 8, 8},  {12, 640, 480, 16, 4}, {11, 640, 480, 16, 1},
                       {10, 640, 350, 14, 2}, {9, 640, 350, 14, 4},  {8, 640, 200, 8, 4},
                       {7, 320, 200, 8, 4},   {2, 640, 200, 8, 1},   {1, 320, 200, 8, 2}};
    // The cases run without a reset in between, so each mode is entered from the one before it and
    // the change between graphics modes is tested as well.
    for (const Case &c : cases) {
        zvg_screen(c.mode, 0, 0, 0, 0, 1);
        ASSERT_EQ(new_error.load(), 0) << c.mode;
        EXPECT_EQ(pages, 1u) << c.mode;
        EXPECT_EQ(page0().width, c.width) << c.mode;
        EXPECT_EQ(page0().height, c.height) << c.mode;
        EXPECT_EQ(page0().font, c.font) << c.mode;
        EXPECT_EQ(page0().pixel_bits, c.bits) << c.mode;
        // write_page is a pointer into img, so it has to be moved along when page 0 is replaced.
        EXPECT_EQ(write_page, &page0()) << c.mode;
    }
}

TEST_F(Screen, Mode13LiesOverVideoMemoryWithTheVgaPalette) {
    // Fills the 320 * 200 = 64000 bytes with a nonzero value first. Otherwise memory that was zero
    // already would hide a mode change that forgets to clear.
    memset(cmem + 0xA0000, 9, 64000);
    zvg_screen(13, 0, 0, 0, 0, 1);
    EXPECT_EQ(page0().pixels, cmem + 0xA0000);
    for (int i = 0; i < 64000; i++) ASSERT_EQ(page0().pixels[i], 0) << i;
    EXPECT_EQ(page0().palette[1], 0xFF0000AAu);
    EXPECT_EQ(page0().palette[255], 0xFF000000u);
}

TEST_F(Screen, FurtherPagesAreMadeOnFirstUseAndSharePageZerosPalette) {
    zvg_screen(12, 0, 0, 0, 0, 1);
    // Only bit 4 is given, so the visible page follows the active one. The visual argument 0 is
    // ignored.
    zvg_screen(0, 0, 2, 0, 0, 4); // active page 2, shown as well
    ASSERT_EQ(new_error.load(), 0);
    // The table grows to the highest page used, while a page that was skipped keeps index 0, the
    // mark of a page not made yet. Code that walks the table has to step over such entries.
    EXPECT_EQ(pages, 3u);
    EXPECT_EQ(page[1], 0u);
    const img_struct &p2 = img[page[2]];
    EXPECT_EQ(p2.palette, page0().palette);
    // This page owns its pixels but not its palette. With IMG_FREE_PALETTE set here as well, the
    // palette shared with page 0 would be freed twice.
    EXPECT_EQ(p2.flags, IMG_SCREEN_PAGE | IMG_FREE_PIXELS);
    EXPECT_EQ(write_page_index, page[2]);
    EXPECT_EQ(display_page_index.load(), page[2]);

    // Page 1 is made here because it is shown, without ever having been the active page.
    zvg_screen(0, 0, 0, 1, 0, 12); // draw on 0, show 1
    EXPECT_EQ(write_page_index, page[0]);
    EXPECT_EQ(display_page_index.load(), page[1]);
}

// Viewport, coordinate mode and last point belong to the program's drawing state rather than to a
// page, yet they are stored in each image. Changing the active page must therefore copy them.
TEST_F(Screen, TheActivePageInheritsTheGraphicsState) {
    zvg_screen(12, 0, 0, 0, 0, 1);
    img[page[0]].view_left = 10;
    img[page[0]].coord_mode = 1;
    img[page[0]].last_x = 3.5f;
    zvg_screen(0, 0, 1, 0, 0, 12);
    EXPECT_EQ(write_page->view_left, 10);
    EXPECT_EQ(write_page->coord_mode, 1);
    EXPECT_EQ(write_page->last_x, 3.5f);
}

// The graphics state from the viewport on: what a newly chosen active page takes over.
std::vector<uint8_t> graphics_state(const img_struct &im) {
    // Copies raw bytes from view_left to the end of the struct, so the result depends on the field
    // order of img_struct. Fields that describe the page itself, such as size or pixels, must stay
    // before view_left, or pages that took over the state correctly would compare as different.
    const auto *p = reinterpret_cast<const uint8_t *>(&im);
    return {p + offsetof(img_struct, view_left), p + sizeof(img_struct)};
}

// A 100 x 100 screen of the given mode whose page 1 the width statement makes columns x rows cells of
// 8 x 16 (page 0 keeps its size); page 1 is then the active and the visible page.
void screen_with_resized_page1(Screen &t, int32_t mode, int32_t columns, int32_t rows) {
    t.screen_image(100, 100, mode);
    // Page 1 has to be active before the width statement, which resizes the active page and leaves
    // the others alone.
    zvg_screen(0, 0, 1, 0, 0, 4);
    zvsub_width(0, columns, rows, 0, 0, 3);
    // A failed ASSERT returns from this helper only; the test that called it goes on.
    ASSERT_EQ(new_error.load(), 0);
    ASSERT_EQ(img[page[1]].width, columns * 8);
    ASSERT_EQ(img[page[0]].width, 100);
}

TEST_F(Screen, PagesOfOneSizeHandOverTheirWholeGraphicsState) {
    for (int32_t mode : {12, 32}) {
        if (mode == 12)
            zvg_screen(12, 0, 0, 0, 0, 1);
        else
            screen_image(64, 48, 32);
        zvg_sub_view(5, 6, 30, 40, 0, 0, 1);
        // The first y is above the second, so the comparison also covers a window whose corners
        // were not given in ascending order.
        zvg_sub_window(-3, 7, 11, -2, 1);
        write_page->last_x = 2.25f;
        write_page->draw_angle = 30;
        write_page->draw_scale = 0.5;
        // Taken before the page change, because write_page points at another image afterwards.
        const std::vector<uint8_t> state = graphics_state(*write_page);
        zvg_screen(0, 0, 1, 0, 0, 4);
        ASSERT_EQ(new_error.load(), 0) << mode;
        // Without this check a call that stayed on page 0 would pass the comparison below
        // trivially.
        EXPECT_NE(write_page_index, page[0]);
        EXPECT_EQ(graphics_state(*write_page), state) << mode;
    }
}

TEST_F(Screen, AStateFromALargerPageIsCutToTheActivePage) {
    for (int32_t mode : {32, 256}) {
        // Page 1 grows to 1600 x 1600; its whole-image viewport does not fit page 0.
        screen_with_resized_page1(*this, mode, 200, 100);
        // Page 1 is 200 * 8 = 1600 pixels wide, so its viewport ends at 1599. Taken over as it is,
        // it would let drawing run past the 100 x 100 pixels of page 0.
        zvg_screen(0, 0, 0, 0, 0, 4);
        const img_struct &p0 = img[page[0]];
        EXPECT_EQ(p0.view_right, 99) << mode;
        EXPECT_EQ(p0.view_bottom, 99) << mode;
        EXPECT_EQ(p0.coord_mode, 0) << mode;
        EXPECT_EQ(p0.window_x2, 99.0f) << mode;
        // Under a world window the viewport bounds every write (AddressSanitizer: a write past the
        // pixels).
        zvg_sub_window(0, 0, 1, 1, 1);
        sub_pset(1, 0, 0xFF00000C, 2); // pixel (99, 99)
        // One colour value serves both depths: a 256-colour page keeps the low byte, 0x0C = 12,
        // and a 32-bit page the whole value.
        EXPECT_EQ(func_point(1, 0, 1), mode == 32 ? 0xFF00000C : 12) << mode;
        sub_cls(0, 0, 2);
        sub_cls(1, 7, 3);
        EXPECT_EQ(func_point(0, 1, 1), 7.0) << mode;
        EXPECT_EQ(new_error.load(), 0) << mode;

        // A viewport and a world window of page 1 that leave page 0: the viewport is taken off as the
        // viewport statement without corners does, and the window is fitted to the whole page.
        zvg_screen(0, 0, 1, 0, 0, 4);
        zvg_sub_view(100, 200, 1500, 1400, 0, 0, 1);
        zvg_sub_window(0, 0, 10, 10, 1);
        zvg_screen(0, 0, 0, 0, 0, 4);
        EXPECT_EQ(p0.view_left, 0) << mode;
        EXPECT_EQ(p0.view_top, 0) << mode;
        EXPECT_EQ(p0.view_right, 99) << mode;
        EXPECT_EQ(p0.view_origin_x, 0) << mode;
        EXPECT_EQ(p0.coord_mode, 2) << mode;
        // The window 0 to 10 is stretched over pixels 0 to 99, giving 99 / 10 = 9.9 pixels per
        // unit. World y 0 is the bottom row, hence the offset of 99.
        EXPECT_EQ(p0.window_scale_x, 9.9f) << mode;
        EXPECT_EQ(p0.window_offset_y, 99.0f) << mode;
        sub_pset(10, 0, 0xFF00000D, 2);
        // World x 99 is pixel 99 * 9.9 = 980, outside the page, and a point outside reads as -1.
        // The pixel set above is reached as (10, 0).
        EXPECT_EQ(func_point(99, 99, 1), -1.0) << mode; // world coordinates now
        EXPECT_EQ(func_point(10, 0, 1), mode == 32 ? 0xFF00000D : 13) << mode;
        EXPECT_EQ(new_error.load(), 0) << mode;
    }
}

TEST_F(Screen, AStateFromASmallerPageKeepsAViewportThatFits) {
    for (int32_t mode : {32, 256}) {
        // Page 1 shrinks to 40 x 32.
        screen_with_resized_page1(*this, mode, 5, 2);
        // Without a viewport page 1's plain pixels span 40 x 32; on page 0 they span all of it.
        zvg_screen(0, 0, 0, 0, 0, 4);
        const img_struct &p0 = img[page[0]];
        EXPECT_EQ(p0.coord_mode, 0) << mode;
        EXPECT_EQ(p0.view_right, 99) << mode;
        EXPECT_EQ(p0.view_bottom, 99) << mode;
        // The point lies outside 40 x 32, so it would be clipped away if page 1's extent had come
        // along.
        sub_pset(90, 80, 0xFF000009, 2);
        EXPECT_EQ(func_point(90, 80, 1), mode == 32 ? 0xFF000009 : 9) << mode;

        // A viewport inside page 1 lies inside page 0 as well and comes along unchanged; without a world
        // window the window rectangle is the whole page, so a clear fills all of the viewport.
        zvg_screen(0, 0, 1, 0, 0, 4);
        zvg_sub_view(2, 3, 20, 30, 0, 0, 1);
        zvg_screen(0, 0, 0, 0, 0, 4);
        EXPECT_EQ(p0.view_left, 2) << mode;
        EXPECT_EQ(p0.view_bottom, 30) << mode;
        // Without the screen option, coordinates count from the viewport's corner, so the origin
        // must be taken over together with the edges.
        EXPECT_EQ(p0.view_origin_y, 3) << mode;
        EXPECT_EQ(p0.coord_mode, 1) << mode;
        EXPECT_EQ(p0.window_x2, 99.0f) << mode;
        zvg_sub_view(0, 0, 99, 99, 0, 0, 1);
        sub_cls(1, 5, 3);
        EXPECT_EQ(func_point(99, 99, 1), 5.0) << mode;

        // A world window over a viewport that fits is kept exactly.
        zvg_screen(0, 0, 1, 0, 0, 4);
        // Page 1 has just been given page 0's viewport, 0 to 99, which does not fit 40 x 32 and
        // was dropped for the whole of page 1. The window is laid over that area. Unlike in
        // coordinate mode 0, the viewport is then not widened on page 0, since that would change
        // the scale.
        zvg_sub_window(0, 0, 4, 4, 1);
        const std::vector<uint8_t> world = graphics_state(*write_page);
        zvg_screen(0, 0, 0, 0, 0, 4);
        EXPECT_EQ(graphics_state(p0), world) << mode;
        EXPECT_EQ(new_error.load(), 0) << mode;
    }
}

// Every page's coordinate state describes that page: the viewport lies inside it, plain pixels span
// all of it, and without a world window the window rectangle is the whole page.
::testing::AssertionResult coordinates_fit_every_page() {
    for (uint32_t n = 0; n < pages; ++n) {
        // Index 0 marks a page that was skipped and has no image to check.
        if (!page[n]) continue;
        const img_struct &p = img[page[n]];
        const bool inside = p.view_left >= 0 && p.view_top >= 0 && p.view_left <= p.view_right &&
                            p.view_top <= p.view_bottom && p.view_right < p.width && p.view_bottom < p.height;
        const bool whole = p.view_left == 0 && p.view_top == 0 && p.view_right == p.width - 1 &&
                           p.view_bottom == p.height - 1 && p.view_origin_x == 0 && p.view_origin_y == 0;
        const bool window_whole = p.window_x1 == 0 && p.window_y1 == 0 && p.window_x2 == float(p.width - 1) &&
                                  p.window_y2 == float(p.height - 1);
        // The three conditions follow the coordinate mode. Mode 0 needs the viewport to be the
        // whole page, modes 0 and 1 need the whole-page window rectangle, and mode 2 needs just a
        // viewport inside the page.
        if (!inside || (p.coord_mode == 0 && !whole) || (p.coord_mode != 2 && !window_whole))
            return ::testing::AssertionFailure()
                   << "page " << n << " (" << p.width << " x " << p.height << "): viewport " << p.view_left
                   << ", " << p.view_top << " - " << p.view_right << ", " << p.view_bottom
                   << ", coordinate mode " << int(p.coord_mode) << ", window " << p.window_x1 << ", "
                   << p.window_y1 << " - " << p.window_x2 << ", " << p.window_y2;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(Screen, RandomPageChangesAmongPagesOfOtherSizesKeepDrawingInsideEachPage) {
    // Under AddressSanitizer a pixel set or clear past a page's cells stops the test.
    std::mt19937 rng(7301);
    // n must be above 0, as it is the divisor. The result lies between 0 and n - 1.
    auto below = [&](uint32_t n) { return int32_t(rng() % n); };
    for (int32_t mode : {32, 256}) {
        screen_image(96, 64, mode);
        for (int step = 0; step < 3000; ++step) {
            const int32_t w = write_page->width, h = write_page->height;
            // Page changes take two draws in ten. A draw of 2 resizes the page one time in four
            // and otherwise falls through to the point branch, so a resize comes up about once in
            // 40 steps and pages keep a size long enough to be drawn on.
            const int32_t op = below(10);
            std::string what;
            if (op < 2) {
                const int32_t active = below(4), visual = below(4);
                what = "SCREEN , , " + std::to_string(active) + ", " + std::to_string(visual);
                zvg_screen(0, 0, active, visual, 0, 4 | 8);
            } else if (op == 2 && below(4) == 0) {
                const int32_t columns = 1 + below(24), rows = 1 + below(8);
                what = "WIDTH " + std::to_string(columns) + ", " + std::to_string(rows);
                zvsub_width(0, columns, rows, 0, 0, 3);
            } else if (op == 3) {
                what = "VIEW";
                // The corners come in no order, so the viewport statement must sort them for the
                // check to hold. In one case out of three the statement has no corners and removes
                // the viewport.
                if (below(3))
                    zvg_sub_view(below(w), below(h), below(w), below(h), 0xFF00FF00, 0xFFFF0000,
                                 1 | (below(16) & 14));
                else
                    zvg_sub_view(0, 0, 0, 0, 0, 0, 0);
            } else if (op == 4) {
                what = "WINDOW";
                // The second corner differs from the first by at least 1 in both directions, so
                // the window never has zero width or height, which would make the scale infinite.
                const float x1 = float(below(200)) - 100, y1 = float(below(200)) - 100;
                zvg_sub_window(x1, y1, x1 + 1 + float(below(300)), y1 - 1 - float(below(300)),
                               below(4) ? 1 | below(2) * 2 : 0);
            } else if (op < 8) {
                // Points around the viewport in the current units.
                float x = float(below(w + 40) - 20), y = float(below(h + 40) - 20);
                // Turns a pixel position back into world units, the inverse of pixel = world *
                // scale + offset + origin. With scale 9.9 and no offset or origin, pixel 99
                // becomes 10. Without this, large scales would send nearly every point far off the
                // page.
                if (write_page->coord_mode == 2) {
                    x = (x - write_page->view_origin_x - write_page->window_offset_x) /
                        write_page->window_scale_x;
                    y = (y - write_page->view_origin_y - write_page->window_offset_y) /
                        write_page->window_scale_y;
                }
                what = "PSET and POINT";
                sub_pset(x, y, 0xFF123456, 2);
                func_point(x, y, 1);
            } else {
                what = "CLS";
                sub_cls(below(3), 0, below(2));
            }
            ASSERT_EQ(new_error.load(), 0) << what << " at step " << step;
            // Checks all pages after each step, not just the active one, so a state spoiled on a
            // page in the background is caught at the step that did it.
            ASSERT_TRUE(coordinates_fit_every_page()) << "after " << what << " at step " << step;
        }
    }
}

TEST_F(Screen, TextScreenSizesFollowTheWidthStatement) {
    zvsub_width(0, 40, 0, 0, 0, 1);
    ASSERT_EQ(new_error.load(), 0);
    EXPECT_EQ(page0().width, 40);
    EXPECT_EQ(page0().height, 25);
    EXPECT_EQ(page0().font, 17);
    // A 40 x 25 page takes 2000 bytes and the pages lie 2048 apart.
    EXPECT_EQ(img[page[1]].pixels, cmem + 0xB8000 + 2048);

    zvg_screen(0, 0, 0, 0, 0, 1); // mode 0 again keeps 40 x 25
    EXPECT_EQ(page0().width, 40);
    EXPECT_EQ(page0().font, 17);

    zvsub_width(0, 80, 50, 0, 0, 3);
    EXPECT_EQ(page0().width, 80);
    EXPECT_EQ(page0().height, 50);
    EXPECT_EQ(page0().font, 8);
    // At 80 x 50 the pages follow each other without a gap, 80 * 50 * 2 = 8000 bytes each. Eight
    // of them take 64000 bytes and still fit the 64 KB block.
    EXPECT_EQ(img[page[7]].pixels, cmem + 0xB8000 + 7 * 8000);

    zvg_screen(12, 0, 0, 0, 0, 1);
    zvg_screen(0, 0, 0, 0, 0, 1); // 640 x 480 with font 16 measures 80 x 30: back to 80 x 25
    EXPECT_EQ(page0().height, 25);
    // The requested size must be back at -1 after the mode change, so that no later SCREEN picks
    // up a leftover one.
    EXPECT_EQ(sub_screen_width_in_characters, -1);
    EXPECT_EQ(sub_screen_height_in_characters, -1);
    EXPECT_EQ(sub_screen_font, -1);
}

TEST_F(Screen, AnImageScreenIsResizedInTextCells) {
    int32_t h = screen_image(800, 600);
    write_page->default_color = 0xFF00FF00;
    // 80 x 25 cells of 8 x 16 make 640 x 400. The image is resized under its old handle, so a
    // handle the program holds stays good.
    zvsub_width(0, 80, 25, 0, 0, 3);
    ASSERT_EQ(new_error.load(), 0);
    EXPECT_EQ(func__width(h, 1), 640);
    EXPECT_EQ(func__height(h, 1), 400);
    EXPECT_EQ(write_page->default_color, 0xFF00FF00u);
    EXPECT_EQ(write_page->print_bottom_row, 24);
    for (int i = 0; i < 640 * 400; i++) ASSERT_EQ(reinterpret_cast<uint32_t *>(write_page->pixels)[i], 0u);

    // Zero columns, negative rows and a width of 9000 * 8 = 72000 pixels. A refusal must leave the
    // image at its old size.
    struct Case {
        int32_t columns, rows, passed;
    } const refused[] = {{0, 25, 3}, {80, -1, 3}, {9000, 25, 3}};
    for (const Case &c : refused) {
        clear_error();
        zvsub_width(0, c.columns, c.rows, 0, 0, c.passed);
        EXPECT_EQ(new_error.load(), 5) << c.columns << "x" << c.rows;
        EXPECT_EQ(img[-h].width, 640);
    }
}

TEST_F(Screen, WidthOnALegacyGraphicsScreen) {
    zvg_screen(12, 0, 0, 0, 0, 1);
    zvg_sub_view(10, 20, 300, 200, 0, 0, 1);
    zvg_sub_window(-1, -2, 9, 3, 1);
    // 480 / 60 rows leaves 8 lines per character, so the font changes to 8 while mode and pixel
    // size stay.
    zvsub_width(0, 80, 60, 0, 0, 3);
    EXPECT_EQ(new_error.load(), 0);
    EXPECT_EQ(page0().mode, 12);
    EXPECT_EQ(page0().font, 8);
    EXPECT_EQ(page0().print_bottom_row, 59);
    // The reset drops the viewport and keeps the world window, over the whole page now.
    EXPECT_EQ(page0().view_right, 639);
    EXPECT_EQ(page0().coord_mode, 2);
    EXPECT_EQ(page0().window_y1, 3.0f);
    // The window is -1 to 9 by -2 to 3 over 640 x 480: 639 / 10 = 63.9 and 479 / 5 = 95.8,
    // negative as y grows upwards. The offsets put world x -1 at pixel 0 and world y -2 at row
    // 479.
    EXPECT_EQ(page0().window_scale_x, 63.9f);
    EXPECT_EQ(page0().window_scale_y, -95.8f);
    EXPECT_EQ(page0().window_offset_x, 63.9f);
    EXPECT_EQ(page0().window_offset_y, 479 - 2 * 95.8f);

    zvsub_width(0, 40, 25, 0, 0, 3); // no font fits: a 40 x 25 text screen
    EXPECT_EQ(page0().mode, 0);
    EXPECT_EQ(page0().width, 40);

    zvg_screen(12, 0, 0, 0, 0, 1);
    zvsub_width(0, 70, 0, 0, 0, 1);
    EXPECT_EQ(new_error.load(), 5);

    clear_error();
    zvsub_width(2, 132, 0, 0, 0, 1); // the printer's width
    EXPECT_EQ(width_lprint, 132);
    zvsub_width(2, 300, 0, 0, 0, 1);
    EXPECT_EQ(new_error.load(), 5);
}

// Grants the display hand-shakes the program thread asks for, as the display loop does, and counts
// them.
struct HandShakeCounter {
    std::atomic<int> granted{0};
    std::atomic<bool> quit{false};
    std::thread granter;
    HandShakeCounter() {
        autodisplay = 1;
        lock_display_required = 1;
        // Started last, after the flags are set and the atomics it reads are initialised.
        granter = std::thread([this] {
            while (!quit) {
                // Declared anew in each round, because a failed exchange overwrites it with the
                // value found. The exchange turns only a pending request, 1, into a grant, 2, and
                // leaves other states alone.
                int32_t requested = 1;
                if (lock_display.compare_exchange_strong(requested, 2)) {
                    ++granted;
                    // Wakes a program thread that is waiting for the flag to change.
                    flags_notify_all();
                }
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
    }
    ~HandShakeCounter() {
        // The thread must have ended before the flags are reset, or it could still write to them,
        // and a joinable std::thread may not be destroyed.
        quit = true;
        granter.join();
        reset_runtime_flags();
    }
};

TEST_F(Screen, StatementsThatFreeOrReplacePagesTakeTheHandShake) {
    struct Case {
        const char *statement;
        std::function<void(Screen &)> setup;
        std::function<void()> run;
        // One where a page's image is freed or replaced while the display could be reading it, 0
        // where the pages stay as they are.
        int hand_shakes;
        bool pages_untouched; // the statement is aimed at an image that is no page
    };
    const auto mode12_page1_shown = [](Screen &) {
        zvg_screen(12, 0, 0, 0, 0, 1);
        zvg_screen(0, 0, 0, 1, 0, 12); // draw on 0, show 1
    };
    const auto off_screen = [=](int32_t mode) {
        // Captures by value, because the returned function runs after off_screen has returned and
        // its parameter is gone.
        return [=](Screen &t) {
            if (mode == 12)
                mode12_page1_shown(t);
            else
                t.screen_image(640, 400, mode);
            sub__dest(func__newimage(640, 480, mode, 1));
        };
    };
    const auto width = [](int32_t columns, int32_t rows) {
        return [=] { zvsub_width(0, columns, rows, 0, 0, 3); };
    };
    // The unchanged case uses a 640 x 400 page, which is 80 x 25 cells of 8 x 16 already, so
    // nothing is replaced. 100 x 30 asks for 800 x 480 and does replace it.
    const Case cases[] = {
        {"SCREEN 12", [](Screen &) {}, [] { zvg_screen(12, 0, 0, 0, 0, 1); }, 1, false},
        {"SCREEN ,,1,1", [](Screen &) { zvg_screen(12, 0, 0, 0, 0, 1); },
         [] { zvg_screen(0, 0, 1, 1, 0, 12); }, 0, false},
        {"WIDTH 80, 60 on a mode-12 page", mode12_page1_shown, width(80, 60), 1, false},
        {"WIDTH 40, 25 on a mode-12 page", mode12_page1_shown, width(40, 25), 1, false},
        {"WIDTH 80, 60 on a mode-12 image", off_screen(12), width(80, 60), 0, true},
        {"WIDTH 100, 30 on a 32-bit page", [](Screen &t) { t.screen_image(640, 400); }, width(100, 30), 1,
         false},
        {"WIDTH 80, 25 on an unchanged 32-bit page", [](Screen &t) { t.screen_image(640, 400); },
         width(80, 25), 0, false},
        {"WIDTH 100, 30 on a 32-bit image", off_screen(32), width(100, 30), 0, true},
        {"WIDTH 100, 30 on a 256-colour image", off_screen(256), width(100, 30), 0, true},
        {"_FONT 8 on the text screen", [](Screen &) {}, [] { sub__font(8, 0, 1); }, 1, false},
        {"_FONT 8 on a 32-bit image", off_screen(32), [] { sub__font(8, 0, 0); }, 0, true},
    };
    for (const Case &c : cases) {
        // The fixture is set up and torn down around every case, in addition to the calls the
        // framework makes, so both must stand being run repeatedly.
        SetUp();
        c.setup(*this);
        ASSERT_EQ(new_error.load(), 0) << c.statement;
        const std::vector<uint32_t> table(page, page + pages);
        const uint32_t shown = display_page_index.load();
        int hand_shakes = 0;
        {
            // The counter lives only while the statement runs, so hand-shakes of the setup are not
            // counted. Without it, a statement that asks for the display would have nobody to
            // grant the request.
            HandShakeCounter counter;
            c.run();
            hand_shakes = counter.granted;
        }
        EXPECT_EQ(new_error.load(), 0) << c.statement;
        EXPECT_EQ(hand_shakes, c.hand_shakes) << c.statement;
        EXPECT_EQ(lock_display.load(), 0) << c.statement;
        if (c.pages_untouched) {
            EXPECT_EQ(std::vector<uint32_t>(page, page + pages), table) << c.statement;
            EXPECT_EQ(display_page_index.load(), shown) << c.statement;
            for (uint32_t i : table)
                EXPECT_TRUE(!i || (img[i].in_use && (img[i].flags & IMG_SCREEN_PAGE))) << c.statement;
        }
        TearDown();
    }
}

TEST_F(Screen, PageCopies) {
    uint16_t *p1 = reinterpret_cast<uint16_t *>(img[page[1]].pixels);
    // One text cell: character 0x41 in the low byte and attribute 0x4E in the high byte.
    p1[0] = 0x4E41;
    sub_pcopy(1, 0);
    EXPECT_EQ(reinterpret_cast<uint16_t *>(page0().pixels)[0], 0x4E41);
    sub_pcopy(0, 0);
    EXPECT_EQ(new_error.load(), 0);

    // A text image of 10 x 10 cells does not match the 80 x 25 page, and the copy is refused
    // rather than scaled or cut.
    int32_t other = func__newimage(10, 10, 0, 1);
    sub_pcopy(other, 0);
    EXPECT_EQ(new_error.load(), 5);
    clear_error();
    sub_pcopy(-9999, 0);
    EXPECT_EQ(new_error.load(), 5);
    clear_error();
    // Mode 2 has 1 bit per pixel and mode 13 has 8. Each 1-bit value exists in 8 bits, but not the
    // other way round.
    int32_t two = func__newimage(8, 8, 2, 1), eight = func__newimage(8, 8, 13, 1);
    sub_pcopy(two, eight); // more colour bits at the destination: allowed
    EXPECT_EQ(new_error.load(), 0);
    sub_pcopy(eight, two);
    EXPECT_EQ(new_error.load(), 5);
}

TEST_F(Screen, LegacyPaletteStatement) {
    zvg_screen(13, 0, 0, 0, 0, 1);
    zvg_palette(1, 0x3F2001, 1); // blue 63, green 32, red 1
    // The statement takes blue in the high byte, while the palette holds red there, so the bytes
    // change places as the levels are widened: 1, 32 and 63 become 0x04, 0x82 and 0xFF.
    EXPECT_EQ(page0().palette[1], 0x0482FFu);
    zvg_palette(257, 0, 1); // attributes wrap at 256
    EXPECT_EQ(page0().palette[1], 0u);
    // Without arguments the statement restores the default palette.
    zvg_palette(0, 0, 0);
    EXPECT_EQ(page0().palette[1], 0xFF0000AAu);
    // 0x40 is a red level of 64, one above the 6-bit maximum of 63.
    zvg_palette(2, 0x40, 1);
    EXPECT_EQ(new_error.load(), 5);

    clear_error();
    zvg_screen(12, 0, 0, 0, 0, 1);
    zvg_palette(16, 0, 1);
    EXPECT_EQ(new_error.load(), 5);
    clear_error();
    zvg_screen(9, 0, 0, 0, 0, 1);
    zvg_palette(3, 63, 1);
    // In mode 9 the colour is a number in the 64-colour palette, not a set of levels.
    EXPECT_EQ(page0().palette[3], 0xFFFFFFFFu);
    zvg_screen(10, 0, 0, 0, 0, 1);
    zvg_palette(2, 8, 1);
    // In mode 10 the value is stored as given, 4 entries above the attribute.
    EXPECT_EQ(page0().palette[6], 8u);
    screen_image(16, 16);
    zvg_palette(1, 1, 1);
    EXPECT_EQ(new_error.load(), 5);
}

TEST_F(Screen, DacLevelsWidenLikeTheClassicEightBitPalettes) {
    zvg_screen(13, 0, 0, 0, 0, 1);
    // v * 266305 / 65536 less just under one half: not v * 255 / 63 (11 gives 44, not 45).
    struct Case {
        // Cutting v * 266305 / 65536 down to a whole number gives these values: 11 makes 44.70 and
        // so 44, and 63 stays just below 256 and so makes 255.
        uint32_t level, widened;
    } const cases[] = {{0, 0}, {1, 4}, {11, 44}, {12, 48}, {31, 125}, {32, 130}, {62, 251}, {63, 255}};
    for (const Case &c : cases) {
        // Green is the middle byte in both the statement's value and the palette entry, so it can
        // be compared without swapping channels.
        zvg_palette(1, int32_t(c.level << 8), 1);
        EXPECT_EQ(page0().palette[1], c.widened << 8) << c.level;
    }
}

TEST_F(Screen, LegacyColourStatement) {
    // The bits of passed are 1 for the foreground, 2 for the background and 4 for the third
    // argument, which mode 12 refuses. On the text screen a background of 9 is kept as 9 & 7 = 1.
    // The refused cases expect the mode's default colours.
    struct Case {
        int32_t mode;
        uint32_t fg, bg;
        int32_t passed, error;
        uint32_t default_color, background_color;
    } const cases[] = {
        {0, 18, 9, 3, 0, 18, 1}, {0, 32, 0, 1, 5, 7, 0},         {0, 1, 16, 2, 5, 7, 0},
        {0, 1, 1, 7, 0, 1, 1},   {12, 15, 15, 3, 0, 15, 15},     {12, 16, 0, 1, 5, 15, 0},
        {12, 1, 1, 7, 5, 15, 0}, {13, 255, 200, 3, 0, 255, 200}, {11, 2, 0, 1, 5, 1, 0},
    };
    for (const Case &c : cases) {
        clear_error();
        zvg_screen(c.mode, 0, 0, 0, 0, 1);
        // Several cases in a row use the same mode, so the colours are put back explicitly instead
        // of relying on the mode change to do it.
        defaultcolors();
        zvg_sub_color(c.fg, c.bg, 0, c.passed);
        EXPECT_EQ(new_error.load(), c.error) << c.mode << " " << c.fg << " " << c.bg;
        EXPECT_EQ(write_page->default_color, c.default_color) << c.mode;
        EXPECT_EQ(write_page->background_color, c.background_color) << c.mode;
    }
    clear_error();
    zvg_screen(9, 0, 0, 0, 0, 1);
    zvg_sub_color(0, 20, 0, 2);
    // In mode 9 the background goes into palette entry 0, as a colour from the 64-colour palette.
    EXPECT_EQ(page0().palette[0], palette_64[20]);
    zvg_screen(1, 0, 0, 0, 0, 1);
    zvg_sub_color(4, 1, 0, 3);
    // In mode 1 the first argument sets the colour of entry 0, and the second picks the set of
    // colours for the other entries.
    EXPECT_EQ(page0().palette[0], palette_256[4]);
    EXPECT_EQ(page0().palette[2], palette_256[5]);
    int32_t h = screen_image(8, 8);
    zvg_sub_color(0x80FF0000, 0x12345678, 0, 3);
    EXPECT_EQ(img[-h].default_color, 0x80FF0000u);
    EXPECT_EQ(img[-h].background_color, 0x12345678u);
}

TEST(Palettes, AreTheVgaAndEgaDefaultsWithAlpha) {
    palettes_init();
    const uint32_t classic[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                  0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                  0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    const uint8_t greys[16] = {0, 20, 32, 45, 57, 69, 81, 97, 113, 130, 146, 162, 182, 202, 227, 255};
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(palette_256[i], classic[i] | 0xFF000000) << i;
        // The multiplication copies one grey level into all three channels: 20 becomes 0x141414.
        EXPECT_EQ(palette_256[16 + i], 0xFF000000 | greys[i] * 0x010101u) << i;
    }
    EXPECT_EQ(palette_256[32], 0xFF0000FFu);
    EXPECT_EQ(palette_256[33], 0xFF4100FFu);
    EXPECT_EQ(palette_256[34], 0xFF7D00FFu);
    // Every channel of every entry is a widened 6-bit level.
    std::set<uint32_t> levels;
    // Rounds to the nearest value, so level 11 gives 45 here, while zvg_palette makes 44 of it.
    // The default palettes and the palette statement do not share one rule.
    for (uint32_t v = 0; v < 64; v++) levels.insert((v * 255 + 31) / 63);
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(palette_256[i] >> 24, 0xFFu);
        for (int shift : {0, 8, 16}) EXPECT_TRUE(levels.count((palette_256[i] >> shift) & 0xFF)) << i;
    }
    for (int i = 248; i < 256; i++) EXPECT_EQ(palette_256[i], 0xFF000000u) << i;
    EXPECT_EQ(palette_64[0], 0xFF000000u);
    // Bit 0 of the index adds 0xAA to blue and bit 3 adds 0x55, so both together reach 0xFF.
    EXPECT_EQ(palette_64[1], 0xFF0000AAu);
    EXPECT_EQ(palette_64[8], 0xFF000055u);
    EXPECT_EQ(palette_64[63], 0xFFFFFFFFu);
    EXPECT_EQ(pal_mode10[1][5], 0xFFFFFFu);
}

} // namespace
