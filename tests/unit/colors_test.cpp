// Colour values built and taken apart for 32-bit and palette images, and the colour settings of an
// image: default, background and clear colours, blending, alpha and palette entries.
#include "libzv/video/colors.h"
#include "libzv/video/images.h"
#include "tests/support/runtime_screen.h"
#include "tests/support/take_error.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Fixture for the tests below, which name images by the negative handles that func__newimage and
// screen_image return.
struct Colors : RuntimeScreen {
    // An image's slot in img is its negated handle, so handle -12 is img[12]. The pointer aliases
    // the image's own memory: use it on 32-bit images, and not after sub__freeimage.
    static uint32_t *cells32(int32_t handle) { return reinterpret_cast<uint32_t *>(img[-handle].pixels); }
};

// The two zeros that end most calls are the handle and the passed value; passed 0 means no handle
// was given, so the current destination image decides the format.
TEST_F(Colors, ValuesOnA32BitImage) {
    screen_image(8, 8);
    // Channels are clamped, not wrapped: 300 becomes 0xFF, -5 becomes 0x00 and 128 is 0x80. Alpha
    // is filled in as 0xFF.
    EXPECT_EQ(func__rgb(300, -5, 128, 0, 0), 0xFFFF0080u);
    EXPECT_EQ(func__rgba(1, 2, 3, 0, 0, 0), 0x00010203u);
    // Alpha is clamped like the colours: -1 gives 0x00, 256 gives 0xFF, 7 stays and 999 gives
    // 0xFF.
    EXPECT_EQ(func__rgba(-1, 256, 7, 999, 0, 0), 0xFF00FF07u);
    EXPECT_EQ(func__red(0xFF102030, 0, 0), 0x10);
    EXPECT_EQ(func__green(0xFF102030, 0, 0), 0x20);
    EXPECT_EQ(func__blue(0xFF102030, 0, 0), 0x30);
    EXPECT_EQ(func__alpha(0xFF102030, 0, 0), 0xFF);
    EXPECT_EQ(func__alpha(0x7F102030, 0, 0), 0x7F);
    EXPECT_EQ(take_error(), 0);
}

TEST_F(Colors, ValuesOfAnotherImageByHandle) {
    screen_image(8, 8);
    // Creating an image does not make it the destination, which is why the call without a handle
    // further down still answers in 32-bit form.
    int32_t pal = func__newimage(4, 4, 12, 1);
    EXPECT_EQ(func__rgb(170, 0, 0, pal, 1), 4u);  // exact match
    EXPECT_EQ(func__rgb(0, 0, 0x55, pal, 1), 0u); // as far from 0 (black) as from 1 (blue): the lower
    EXPECT_EQ(func__rgb(255, 255, 255, pal, 1), 15u);
    EXPECT_EQ(func__rgb(170, 0, 0, 0, 0), 0xFFAA0000u); // no handle: the 32-bit destination
    EXPECT_EQ(func__red(4, pal, 1), 0xAA);
    EXPECT_EQ(func__blue(9, pal, 1), 0xFF);
    EXPECT_EQ(func__alpha(3, pal, 1), 255);
    EXPECT_EQ(take_error(), 0);
}

TEST_F(Colors, NearestEntryTiesGoToTheLowestIndex) {
    int32_t h = func__newimage(2, 2, 256, 1);
    // With the whole palette white, the three dark entries set next are the sole near matches for
    // a dark blue. They are stored out of index order, so the order of writing cannot decide a
    // tie.
    for (int32_t i = 0; i < 256; ++i) sub__palettecolor(i, 0xFFFFFFFF, h, 1);
    sub__palettecolor(200, 0xFF000030, h, 1);
    sub__palettecolor(100, 0xFF000010, h, 1);
    sub__palettecolor(150, 0xFF000010, h, 1);
    EXPECT_EQ(func__rgb(0, 0, 0x20, h, 1), 100u); // 100, 150 and 200 all 16 away
    EXPECT_EQ(func__rgb(0, 0, 0x10, h, 1), 100u); // the first exact match
    // 0x2F is 1 away from entry 200 and 31 away from entry 100, so the lower index loses when it
    // is not a tie.
    EXPECT_EQ(func__rgb(0, 0, 0x2F, h, 1), 200u);
    // matchcol takes the slot number in img, not the handle, hence the negation.
    EXPECT_EQ(matchcol(0, 0, 0x30, uint32_t(-h)), 200u);
    EXPECT_EQ(func__rgb(250, 250, 250, h, 1), 0u); // the first of the white entries
}

TEST_F(Colors, PaletteImageRefusesIndicesAboveItsMask) {
    int32_t pal = screen_image(4, 4, 12);
    for (auto f : {func__red, func__green, func__blue, func__alpha}) {
        // A 16-colour image has indices 0 to 15, so 16 is the first one refused. The answer is 0
        // for alpha as well, although valid entries read as 255.
        EXPECT_EQ(f(16, pal, 1), 0);
        EXPECT_EQ(take_error(), 5);
    }
    // A text image's 16-bit mask goes beyond its 256 palette entries: those are refused too.
    int32_t text = func__newimage(10, 5, 0, 1);
    // 300 fits in 16 bits and passes the mask, so the refusal must come from the check against the
    // palette size.
    EXPECT_EQ(func__red(300, text, 1), 0);
    EXPECT_EQ(take_error(), 5);
    EXPECT_EQ(func__red(4, text, 1), 0xAA);
}

TEST_F(Colors, RgbaOnAPaletteImageWithAClearColour) {
    int32_t pal = func__newimage(4, 4, 12, 1);
    EXPECT_EQ(func__rgba(170, 0, 0, 0, pal, 1), 4u); // no clear colour: matched
    // Bits of the passed value: 1 asks for no clear colour, 2 says a colour is given, 4 says a
    // handle is given.
    sub__clearcolor(7, pal, 2 | 4);
    // Alpha 0 selects the clear colour whatever the channels say; an alpha of just 1 goes back to
    // matching, which finds entry 4.
    EXPECT_EQ(func__rgba(170, 0, 0, 0, pal, 1), 7u);
    EXPECT_EQ(func__rgba(170, 0, 0, 1, pal, 1), 4u);
    // The clear colour's index reads as fully transparent while its neighbour 6 stays opaque.
    EXPECT_EQ(func__alpha(7, pal, 1), 0);
    EXPECT_EQ(func__alpha(6, pal, 1), 255);
}

TEST_F(Colors, PaletteEntries) {
    EXPECT_EQ(func__palettecolor(1, 0, 0), 0xFF0000AAu); // the 16-colour text screen
    int32_t pal = screen_image(4, 4, 12);
    EXPECT_EQ(func__palettecolor(1, 0, 0), 0xFF0000AAu);
    sub__palettecolor(2, 0x00123456, pal, 1);
    EXPECT_EQ(img[-pal].palette[2], 0x00123456u); // stored as given
    // Reading forces the alpha byte to 0xFF, so the stored 0x00123456 comes back as 0xFF123456.
    EXPECT_EQ(func__palettecolor(2, pal, 1), 0xFF123456u);

    int32_t rgb = func__newimage(4, 4, 32, 1);
    struct {
        // The first two indices lie just outside 0 to 255; the third is a valid index, but a
        // 32-bit image has no palette.
        int32_t index, handle;
    } refused[] = {{-1, pal}, {256, pal}, {0, rgb}};
    for (auto c : refused) {
        EXPECT_EQ(func__palettecolor(c.index, c.handle, 1), 0u);
        // The error has to be taken before the next call, because statements do nothing while one
        // is pending and the write would not be tested.
        EXPECT_EQ(take_error(), 5);
        sub__palettecolor(c.index, 0, c.handle, 1);
        EXPECT_EQ(take_error(), 5);
    }
    // The refused writes passed colour 0, so a write that slipped through to this entry would have
    // left 0x00000000 here.
    EXPECT_EQ(img[-pal].palette[0], 0xFF000000u);
}

TEST_F(Colors, ClearColourAnswers) {
    int32_t rgb = func__newimage(4, 4, 32, 1);
    int32_t pal = func__newimage(4, 4, 13, 1);
    // A 32-bit image answers 0, while a palette image without a clear colour answers -1, seen here
    // as the unsigned 0xFFFFFFFF.
    EXPECT_EQ(func__clearcolor(rgb, 1), 0u);
    EXPECT_EQ(func__clearcolor(pal, 1), 0xFFFFFFFFu);
    EXPECT_EQ(func__clearcolor(0, 0), 0xFFFFFFFFu); // the text screen
    // 255 is the highest index of this 256-colour image and must still be accepted.
    sub__clearcolor(255, pal, 2 | 4);
    EXPECT_EQ(func__clearcolor(pal, 1), 255u);
    sub__clearcolor(0, pal, 1 | 4); // none
    EXPECT_EQ(func__clearcolor(pal, 1), 0xFFFFFFFFu);
    EXPECT_EQ(take_error(), 0);
}

TEST_F(Colors, ClearColourRefusals) {
    int32_t rgb = func__newimage(4, 4, 32, 1);
    int32_t pal = func__newimage(4, 4, 13, 1);
    struct {
        uint32_t col;
        int32_t handle, passed;
    } cases[] = {
        {1, pal, 1 | 2 | 4},                         // none and a colour
        {256, pal, 2 | 4},                           // beyond the palette
        {0, pal, 4},                                 // neither
        {1, rgb, 1 | 2 | 4}, {0, rgb, 4}, {1, 0, 2}, // text screen: any colour
        {0, 0, 0},                                   // text screen: neither
    };
    for (auto c : cases) {
        // The colour in most of these cases is harmless by itself; it is the combination of passed
        // bits and image kind that is refused.
        sub__clearcolor(c.col, c.handle, c.passed);
        EXPECT_EQ(take_error(), 5) << c.handle << " " << c.passed;
    }
    // -1 is the stored value for no clear colour, so the refused calls changed nothing.
    EXPECT_EQ(img[-pal].clear_color, -1);
    sub__clearcolor(0, 0, 1); // text screen, none: nothing to do
    sub__clearcolor(0, rgb, 1 | 4);
    EXPECT_EQ(take_error(), 0);
}

TEST_F(Colors, ClearColourMakesMatching32BitPixelsTransparent) {
    int32_t h = func__newimage(4, 1, 32, 1);
    // An opaque match, a half-transparent match, a colour one step off in blue, and a match that
    // is already transparent.
    const uint32_t before[4] = {0xFF102030, 0x80102030, 0xFF102031, 0x00102030};
    std::copy(before, before + 4, cells32(h));
    sub__clearcolor(0x11102030, h, 2 | 4); // only the low 24 bits matter
    EXPECT_EQ(cells32(h)[0], 0x00102030u);
    EXPECT_EQ(cells32(h)[1], 0x00102030u);
    EXPECT_EQ(cells32(h)[2], 0xFF102031u);
    EXPECT_EQ(cells32(h)[3], 0x00102030u);
    // The call rewrites pixels once and leaves no setting behind: the answer is the same 0 that a
    // fresh 32-bit image gives.
    EXPECT_EQ(func__clearcolor(h, 1), 0u);
}

TEST_F(Colors, SetAlpha) {
    // The last four pixels probe the range case: an upper corner, red one below the range,
    // channels above it, and channels inside it with an alpha of 0x10 that is too low.
    const std::vector<uint32_t> start = {0xFF102030, 0x80102030, 0xFF203040,
                                         0xFF0F2030, 0xFF304050, 0x10152535};
    struct {
        // Bit 1 means c1 is given and bit 4 means c2 is given. With neither, the whole image
        // changes; with c1 alone, exact matches including alpha; with both, a range. Bit 2, for
        // the handle, is added at the call.
        int32_t passed;
        uint32_t c1, c2;
        std::vector<uint32_t> after;
    } cases[] = {
        {0, 0, 0, {0x44102030, 0x44102030, 0x44203040, 0x440F2030, 0x44304050, 0x44152535}},
        {1, 0xFF102030, 0, {0x44102030, 0x80102030, 0xFF203040, 0xFF0F2030, 0xFF304050, 0x10152535}},
        {1 | 4,
         0xFF102030,
         0xFF102030,
         {0x44102030, 0x80102030, 0xFF203040, 0xFF0F2030, 0xFF304050, 0x10152535}},
        // Ranges per byte, corners in any order: alpha 0x80-0xFF, red 0x10-0x20, green 0x20-0x30,
        // blue 0x30-0x40.
        {1 | 4,
         0xFF203040,
         0x80102030,
         {0x44102030, 0x44102030, 0x44203040, 0xFF0F2030, 0xFF304050, 0x10152535}},
    };
    for (auto &c : cases) {
        // The statement edits pixels in place, so each case starts from a fresh image with the
        // same row.
        int32_t h = func__newimage(int32_t(start.size()), 1, 32, 1);
        std::copy(start.begin(), start.end(), cells32(h));
        sub__setalpha(0x44, c.c1, c.c2, h, c.passed | 2);
        EXPECT_EQ(std::vector<uint32_t>(cells32(h), cells32(h) + start.size()), c.after) << c.passed;
        sub__freeimage(h, 1);
    }
    EXPECT_EQ(take_error(), 0);
}

TEST_F(Colors, SetAlphaRefusals) {
    int32_t rgb = screen_image(2, 2);
    int32_t pal = func__newimage(2, 2, 13, 1);
    cells32(rgb)[0] = 0xFF010203;
    for (int32_t alpha : {-1, 256}) {
        // No handle is passed, so the target is the 32-bit image that screen_image set up; the
        // image is suitable and the alpha alone is at fault.
        sub__setalpha(alpha, 0, 0, 0, 0);
        EXPECT_EQ(take_error(), 5) << alpha;
    }
    sub__setalpha(0, 0, 0, pal, 2);
    EXPECT_EQ(take_error(), 5);
    EXPECT_EQ(cells32(rgb)[0], 0xFF010203u);
    // The pixel goes to 0x00010203 and then back to 0xFF010203, so the last check sees the second
    // call's result.
    sub__setalpha(0, 0, 0, 0, 0); // alpha 0 and 255 are in range
    sub__setalpha(255, 0, 0, 0, 0);
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(cells32(rgb)[0], 0xFF010203u);
}

TEST_F(Colors, Blending) {
    int32_t rgb = func__newimage(2, 2, 32, 1);
    int32_t pal = func__newimage(2, 2, 13, 1);
    // Answers are -1 for on and 0 for off, whereas the stored field is inverted: blend_off is 1
    // when blending is off.
    EXPECT_EQ(func__blend(rgb, 1), -1);
    sub__dontblend(rgb, 1);
    EXPECT_EQ(img[-rgb].blend_off, 1);
    EXPECT_EQ(func__blend(rgb, 1), 0);
    sub__blend(rgb, 1);
    EXPECT_EQ(func__blend(rgb, 1), -1);
    EXPECT_EQ(func__blend(pal, 1), 0);
    sub__dontblend(pal, 1); // nothing to switch off
    EXPECT_EQ(take_error(), 0);
    // Switching blending off on a palette image is accepted silently, but switching it on is an
    // error, as it is on the text screen.
    sub__blend(pal, 1);
    EXPECT_EQ(take_error(), 5);
    sub__blend(0, 0); // the text screen
    EXPECT_EQ(take_error(), 5);
}

TEST_F(Colors, HardwareAndUnknownHandles) {
    // One handle from the hardware image range and one that names no image; both must end in error
    // 258, not in an access to img.
    const int32_t hardware = HARDWARE_IMG_HANDLE_OFFSET + 5, unknown = -4000;
    for (int32_t h : {hardware, unknown}) {
        sub__blend(h, 1);
        EXPECT_EQ(take_error(), 258) << h;
        sub__dontblend(h, 1);
        EXPECT_EQ(take_error(), 258) << h;
        EXPECT_EQ(func__rgb(1, 2, 3, h, 1), 0u);
        EXPECT_EQ(take_error(), 258) << h;
        EXPECT_EQ(func__defaultcolor(h, 1), 0u);
        EXPECT_EQ(take_error(), 258) << h;
    }
    int32_t freed = func__newimage(2, 2, 32, 1);
    // A freed handle is treated like one that never existed.
    sub__freeimage(freed, 1);
    EXPECT_EQ(func__backgroundcolor(freed, 1), 0u);
    EXPECT_EQ(take_error(), 258);
}

TEST_F(Colors, DefaultAndBackgroundColours) {
    int32_t rgb = func__newimage(2, 2, 32, 1);
    EXPECT_EQ(func__defaultcolor(rgb, 1), 0xFFFFFFFFu);
    EXPECT_EQ(func__backgroundcolor(rgb, 1), 0xFF000000u);
    EXPECT_EQ(func__defaultcolor(0, 0), 7u); // the text screen
}

TEST_F(Colors, NothingHappensWhileAnErrorIsPending) {
    int32_t rgb = screen_image(2, 2);
    cells32(rgb)[0] = 0xFF102030;
    // From here until take_error, the calls must return 0 and leave the image as it is.
    error(7);
    EXPECT_EQ(func__rgb(1, 2, 3, 0, 0), 0u);
    EXPECT_EQ(func__red(0xFF102030, 0, 0), 0);
    EXPECT_EQ(func__defaultcolor(0, 0), 0u);
    sub__setalpha(0, 0, 0, 0, 0);
    sub__dontblend(0, 0);
    // The first error survives: none of the skipped calls replaced 7 with one of its own.
    EXPECT_EQ(take_error(), 7);
    EXPECT_EQ(cells32(rgb)[0], 0xFF102030u);
    // Read after the error is taken, this shows that the skipped sub__dontblend left blending on.
    EXPECT_EQ(func__blend(0, 0), -1);
}

TEST_F(Colors, CopyPalette) {
    int32_t a = func__newimage(2, 2, 13, 1);
    int32_t b = func__newimage(2, 2, 13, 1);
    sub__palettecolor(7, 0x01020304, a, 1);
    // Bit 1 marks the source handle as given and bit 2 the destination handle.
    sub__copypalette(a, b, 1 | 2);
    EXPECT_TRUE(std::equal(img[-a].palette, img[-a].palette + 256, img[-b].palette));

    // Defaults: from the source image to the destination image.
    sub__palettecolor(9, 0x0A0B0C0D, b, 1);
    // Roles are reversed from the first copy: b is now the source. Entry 9 was changed in b after
    // that copy, so it can reach a only through this one.
    sub__source(b);
    sub__dest(a);
    sub__copypalette(0, 0, 0);
    EXPECT_EQ(img[-a].palette[9], 0x0A0B0C0Du);
    EXPECT_EQ(take_error(), 0);

    int32_t rgb = func__newimage(2, 2, 32, 1);
    // Both ends need a palette, so a 32-bit image is refused with error 5 on either side; an
    // unknown handle gives 258 instead.
    sub__copypalette(rgb, a, 1 | 2);
    EXPECT_EQ(take_error(), 5);
    sub__copypalette(a, rgb, 1 | 2);
    EXPECT_EQ(take_error(), 5);
    sub__copypalette(-4000, a, 1 | 2);
    EXPECT_EQ(take_error(), 258);
}

} // namespace
