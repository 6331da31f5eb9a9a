// The image table: handles and their reuse, creation by mode, copying, freeing and the current images.
#include "libzv/display/hardware_images.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/video/blend.h"
#include "libzv/video/images.h"
#include "tests/support/runtime_screen.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Images = RuntimeScreen;

// A handle is the negated index into img, so img[-h] is its record. Freed indices come back last
// in, first out: a is freed before b, so b is handed out first, even for an image of another size
// and mode.
TEST_F(Images, HandlesAreNegativeIndicesFromTwoAndTheLastFreedIsReusedFirst) {
    int32_t a = func__newimage(10, 10, 32, 1);
    int32_t b = func__newimage(10, 10, 32, 1);
    EXPECT_LE(a, -2);
    EXPECT_EQ(b, a - 1);
    sub__freeimage(a, 1);
    sub__freeimage(b, 1);
    EXPECT_EQ(func__newimage(5, 5, 256, 1), b);
    EXPECT_EQ(func__newimage(5, 5, 256, 1), a);
    EXPECT_EQ(new_error.load(), 0);
}

TEST_F(Images, ANew32BitImageIsTransparentBlackWithWhiteOnBlackColours) {
    int32_t h = func__newimage(800, 600, 32, 1);
    EXPECT_EQ(func__width(h, 1), 800);
    EXPECT_EQ(func__height(h, 1), 600);
    EXPECT_EQ(func__pixelsize(h, 1), 4);
    const img_struct &im = img[-h];
    EXPECT_EQ(im.default_color, 0xFFFFFFFFu);
    EXPECT_EQ(im.background_color, 0xFF000000u);
    EXPECT_EQ(im.palette, nullptr);
    // The 16-pixel font fits 37 whole rows into 600 pixels, and the bottom print row is one less:
    // 36. The graphics position starts at the centre, 800 / 2 = 400.
    EXPECT_EQ(im.print_bottom_row, 36);
    EXPECT_EQ(im.last_x, 400.0f);
    EXPECT_EQ(im.window_y2, 599.0f);
    EXPECT_NE(cblend, nullptr);
    const uint32_t *px = reinterpret_cast<const uint32_t *>(im.pixels);
    for (int64_t i = 0; i < 800 * 600; i++) ASSERT_EQ(px[i], 0u) << i;
}

TEST_F(Images, PerModeSettings) {
    // mask follows from bits: 4 bits give 15, 8 give 255 and 16 give 0xFFFF. Modes with fewer than
    // 8 bits a pixel still store one byte for each.
    struct Case {
        int32_t mode;
        uint8_t bits, bytes;
        int32_t font;
        uint32_t fg, mask;
    } const cases[] = {
        {0, 16, 2, 16, 7, 0xFFFF},
        {1, 2, 1, 8, 3, 3},
        {2, 1, 1, 8, 1, 1},
        {7, 4, 1, 8, 15, 15},
        {9, 4, 1, 14, 15, 15},
        {10, 2, 1, 14, 3, 3},
        {11, 1, 1, 16, 1, 1},
        {12, 4, 1, 16, 15, 15},
        {13, 8, 1, 8, 15, 255},
        {256, 8, 1, 16, 15, 255},
        {32, 32, 4, 16, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const Case &c : cases) {
        int32_t h = func__newimage(64, 48, c.mode, 1);
        ASSERT_LT(h, -1) << c.mode;
        const img_struct &im = img[-h];
        EXPECT_EQ(im.pixel_bits, c.bits) << c.mode;
        EXPECT_EQ(im.pixel_bytes, c.bytes) << c.mode;
        EXPECT_EQ(im.font, c.font) << c.mode;
        EXPECT_EQ(im.default_color, c.fg) << c.mode;
        EXPECT_EQ(im.draw_color, c.fg) << c.mode;
        EXPECT_EQ(im.color_mask, c.mask) << c.mode;
        // Only 32-bit images start with a clear colour, 0; the other modes hold -1, which is not a
        // palette index.
        EXPECT_EQ(im.clear_color, c.mode == 32 ? 0 : -1) << c.mode;
        // A text image reports 0 here although each of its cells takes two bytes.
        EXPECT_EQ(func__pixelsize(h, 1), c.mode == 32 ? 4 : c.mode == 0 ? 0 : 1) << c.mode;
    }
}

TEST_F(Images, ATextImageHasBlankCellsAndCountsCharacters) {
    int32_t h = func__newimage(40, 10, 0, 1);
    const img_struct &im = img[-h];
    EXPECT_EQ(func__width(h, 1), 40);
    EXPECT_EQ(im.print_bottom_row, 9);
    const uint16_t *cells = reinterpret_cast<const uint16_t *>(im.pixels);
    // A cell holds the character in its low byte and the attribute in its high byte, so 0x0720 is
    // a space in colour 7 on colour 0. There are 40 * 10 = 400 cells.
    for (int i = 0; i < 400; i++) ASSERT_EQ(cells[i], 0x0720) << i;
    EXPECT_EQ(func__width(0, 1), 80); // the start-up screen's page 0
}

TEST_F(Images, BadSizesAndModesAreIllegalCalls) {
    // Each case breaks one rule: a side below 1, a side above 65535, or a mode that cannot be
    // created. Mode 33 is refused here although func__copyimage accepts it.
    struct Case {
        int32_t w, h, mode;
    } const cases[] = {{0, 10, 32},  {10, -1, 32},   {10, 10, 3},    {10, 10, 14},
                       {10, 10, 33}, {65536, 1, 32}, {1, 70000, 256}};
    for (const Case &c : cases) {
        // The error must be cleared for each case, since a pending one makes func__newimage return
        // 0 whatever its arguments are.
        clear_error();
        EXPECT_EQ(func__newimage(c.w, c.h, c.mode, 1), 0) << c.w << "x" << c.h << " mode " << c.mode;
        EXPECT_EQ(new_error.load(), 5) << c.w << "x" << c.h << " mode " << c.mode;
    }
    clear_error();
    EXPECT_EQ(func__newimage(65535, 1, 32, 1) < -1, true); // the largest side a record holds
}

TEST_F(Images, WhileAnErrorIsPendingNothingIsCreated) {
    error(5);
    uint32_t before = nextimg;
    EXPECT_EQ(func__newimage(10, 10, 32, 1), 0);
    // An unchanged nextimg shows that no fresh index was used up by the refused call.
    EXPECT_EQ(nextimg, before);
}

TEST_F(Images, WithoutAModeTheNewImageTakesTheDestinationsModeAndColours) {
    int32_t base = func__newimage(20, 20, 13, 1);
    sub__dest(base);
    write_page->palette[5] = 0xFF123456;
    write_page->default_color = 9;
    write_page->background_color = 4;
    write_page->print_mode = 1;
    // The last argument says whether a mode was passed. With 0 there, the mode value 0 is ignored
    // and does not ask for a text image.
    int32_t h = func__newimage(8, 8, 0, 0);
    const img_struct &im = img[-h];
    EXPECT_EQ(im.mode, 13);
    EXPECT_EQ(im.palette[5], 0xFF123456u);
    EXPECT_EQ(im.default_color, 9u);
    EXPECT_EQ(im.background_color, 4u);
    EXPECT_EQ(im.print_mode, 1);
    EXPECT_EQ(im.font, 8);
}

// Error 258 is for a handle that names no image, and 5 for a page number or an image that may not
// be freed. -nextimg is the first index not yet handed out.
TEST_F(Images, FreeingErrors) {
    int32_t h = func__newimage(4, 4, 32, 1);
    struct Case {
        int32_t handle, passed, error;
    } const cases[] = {
        {0, 1, 5},
        {3, 1, 5},
        {-1, 1, 258},
        {-int32_t(nextimg), 1, 258},
        {HARDWARE_IMG_HANDLE_OFFSET, 1, 258},
        {-int32_t(page[0]), 1, 5}, // a screen page
        {0, 0, 5},                 // no handle: the destination, which is the screen
    };
    for (const Case &c : cases) {
        clear_error();
        sub__freeimage(c.handle, c.passed);
        EXPECT_EQ(new_error.load(), c.error) << c.handle;
    }
    clear_error();
    sub__freeimage(h, 1);
    EXPECT_EQ(new_error.load(), 0);
    // The record is out of use after the first free, so the old handle is reported as invalid.
    sub__freeimage(h, 1);
    EXPECT_EQ(new_error.load(), 258);
}

TEST_F(Images, FreeingTheDestinationOrSourceFallsBackToTheVisiblePage) {
    int32_t h = func__newimage(4, 4, 32, 1);
    // Both current images are the one about to be freed, so each has to be moved off it.
    sub__dest(h);
    sub__source(h);
    EXPECT_EQ(func__dest(), h);
    EXPECT_EQ(func__source(), h);
    sub__freeimage(h, 1);
    EXPECT_EQ(func__dest(), func__display());
    EXPECT_EQ(func__source(), func__display());
    // The pointer is checked besides the handle, because drawing through write_page would
    // otherwise reach the freed record.
    EXPECT_EQ(write_page, &img[page[0]]);
    EXPECT_EQ(new_error.load(), 0);
}

TEST_F(Images, DestAndSourceTakePagesAndCheckHandles) {
    // Numbers from 0 up name screen pages, while negative ones are image handles.
    sub__dest(2); // page 2 of the text screen already exists
    EXPECT_EQ(write_page_index, page[2]);
    sub__source(-1);
    EXPECT_EQ(new_error.load(), 258);
    // The refused handle leaves the source where it was, on page 0.
    EXPECT_EQ(read_page_index, page[0]);
}

TEST_F(Images, ACopyOwnsItsCellsAndPalette) {
    int32_t h = func__newimage(3, 2, 256, 1);
    img[-h].pixels[4] = 77;
    img[-h].palette[77] = 0xFF010203;
    // Without a mode the copy keeps that of its source. Cell 4 of the 3 by 2 image is row 1,
    // column 1.
    int32_t c = func__copyimage(h, 0, 0);
    ASSERT_LT(c, -1);
    img_struct &copy = img[-c];
    EXPECT_NE(copy.pixels, img[-h].pixels);
    EXPECT_NE(copy.palette, img[-h].palette);
    EXPECT_EQ(copy.pixels[4], 77);
    EXPECT_EQ(copy.palette[77], 0xFF010203u);
    // Both flags mean that the copy frees its own cells and palette. Sharing either buffer with
    // the source would free it twice.
    EXPECT_EQ(copy.flags, IMG_FREE_PIXELS | IMG_FREE_PALETTE);
    sub__freeimage(h, 1);
    // Reading after the source is gone shows that the cells were not borrowed from it.
    EXPECT_EQ(copy.pixels[4], 77);

    int32_t page_copy = func__copyimage(0, 0, 0);
    // The copy of a page is an ordinary image; inheriting the page flag would mark it as part of
    // the screen.
    EXPECT_EQ(img[-page_copy].flags & IMG_SCREEN_PAGE, 0u);
    EXPECT_EQ(new_error.load(), 0);
}

TEST_F(Images, CopyModeChangesAreRefused) {
    int32_t h = func__newimage(3, 2, 32, 1);
    int32_t eight = func__newimage(3, 2, 256, 1);
    struct Case {
        int32_t handle, mode;
    } const refused[] = {{h, 256}, {h, 7}, {eight, 33}, {eight, 32}};
    for (const Case &c : refused) {
        clear_error();
        // Failure has two results: -1 with error 5 for a refused mode, and 0 with error 258 for a
        // handle that names no image. Callers that test for one value miss the other.
        EXPECT_EQ(func__copyimage(c.handle, c.mode, 1), -1) << c.mode;
        EXPECT_EQ(new_error.load(), 5) << c.mode;
    }
    clear_error();
    EXPECT_LT(func__copyimage(h, 32, 1), -1);
    EXPECT_EQ(func__copyimage(-9999, 32, 1), 0);
    EXPECT_EQ(new_error.load(), 258);
}

TEST_F(Images, Mode33MakesAHardwareImageThatFreesLikeAnyOther) {
    int32_t h = func__newimage(5, 3, 32, 1);
    // Index 14 is the last pixel of the 5 by 3 image, so a copy that stops short is noticed.
    reinterpret_cast<uint32_t *>(img[-h].pixels)[14] = 0xFF123456;
    int32_t hw = func__copyimage(h, 33, 1);
    ASSERT_TRUE(is_hardware_img_handle(hw)) << hw;
    EXPECT_EQ(new_error.load(), 0);
    EXPECT_EQ(func__width(hw, 1), 5);
    EXPECT_EQ(func__height(hw, 1), 3);
    // The pixels are copied: a later change of the software image does not reach the hardware one.
    const hardware_img_struct *rec = hardware_img_live(hw);
    ASSERT_NE(rec, nullptr);
    // No texture exists yet, so the record still has to hold the pixels itself.
    EXPECT_EQ(rec->texture, 0u);
    EXPECT_EQ(rec->pixels[14], 0xFF123456u);
    reinterpret_cast<uint32_t *>(img[-h].pixels)[14] = 0;
    EXPECT_EQ(rec->pixels[14], 0xFF123456u);
    // A hardware handle is not a software image.
    EXPECT_EQ(func__copyimage(hw, 32, 1), 0);
    EXPECT_EQ(new_error.load(), 258);
    clear_error();

    sub__freeimage(hw, 1);
    EXPECT_EQ(new_error.load(), 0);
    // Both size queries share a signature, so one loop checks that each gives 0 and error 258 once
    // the handle is freed.
    for (auto side : {func__width, func__height}) {
        EXPECT_EQ(side(hw, 1), 0);
        EXPECT_EQ(new_error.load(), 258);
        clear_error();
    }
    sub__freeimage(hw, 1);
    EXPECT_EQ(new_error.load(), 258);
    clear_error();
    // Without a window nothing holds on to it: the next hardware image takes the same handle.
    EXPECT_EQ(func__copyimage(h, 33, 1), hw);
    sub__freeimage(hw, 1);
    EXPECT_EQ(new_error.load(), 0);
}

TEST_F(Images, TheTableGrowsAndTheCurrentImagesFollowIt) {
    int32_t mine = func__newimage(2, 2, 32, 1);
    sub__dest(mine);
    std::vector<int32_t> handles;
    // 5000 images alive at once push the capacity in nimg above 4096.
    for (int i = 0; i < 5000; i++) handles.push_back(func__newimage(1, 1, 32, 1));
    EXPECT_GT(nimg, 4096u);
    // If growing moves the table, pointers into it go stale. Comparing them with addresses taken
    // from img now shows that the write, read and display pages were aimed again.
    EXPECT_EQ(write_page, &img[-mine]);
    EXPECT_EQ(read_page, &img[page[0]]);
    EXPECT_EQ(display_page.load(), &img[page[0]]);
    EXPECT_EQ(func__width(handles.back(), 1), 1);
    for (int32_t h : handles) sub__freeimage(h, 1);
    // Freed indices come back before the table grows again.
    uint32_t size = nimg;
    // The 5000 indices just freed cover these 5000 images, so the capacity has to stay as it is.
    for (int i = 0; i < 5000; i++) func__newimage(1, 1, 32, 1);
    EXPECT_EQ(nimg, size);
    EXPECT_EQ(new_error.load(), 0);
}

TEST_F(Images, FreeAllImagesKeepsTheScreen) {
    int32_t a = func__newimage(2, 2, 32, 1);
    int32_t b = func__newimage(2, 2, 13, 1);
    freeallimages();
    // The records are read by index because the handles are no longer valid for the runtime's own
    // calls.
    EXPECT_FALSE(img[-a].in_use);
    EXPECT_FALSE(img[-b].in_use);
    for (uint32_t n = 0; n < pages; n++) EXPECT_TRUE(img[page[n]].in_use) << n;
    EXPECT_EQ(new_error.load(), 0);
}

TEST_F(Images, DefaultPalettesByMode) {
    // Modes 2 and 11 hold white as 0xFFFFFF with a zero alpha byte, while mode 9 holds it as
    // 0xFFFFFFFF. Entry 16 of mode 12 lies just past its 16 colours and is 0. Colour 6 of mode 9
    // is brown, 0xFFAA5500, with its green halved.
    struct Case {
        int32_t mode, entry;
        uint32_t colour;
    } const cases[] = {
        {1, 1, 0xFF00AAAA},     {1, 3, 0xFFAAAAAA},  {2, 1, 0xFFFFFF},
        {11, 1, 0xFFFFFF},      {9, 6, 0xFFAA5500},  {9, 8, 0xFF555555},
        {9, 15, 0xFFFFFFFF},    {10, 4, 0},          {10, 7, 8},
        {12, 1, 0xFF0000AA},    {12, 16, 0},         {13, 40, 0xFFFF0000},
        {256, 255, 0xFF000000}, {0, 14, 0xFFFFFF55},
    };
    for (const Case &c : cases) {
        int32_t h = func__newimage(8, 8, c.mode, 1);
        EXPECT_EQ(img[-h].palette[c.entry], c.colour) << "mode " << c.mode << " entry " << c.entry;
    }
}

} // namespace
