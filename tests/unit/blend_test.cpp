// Alpha blending of single pixels and rectangles, and the blending tables, checked against the
// formulas computed here step by step in the precisions they name.
#include "libzv/video/blend.h"
#include "libzv/video/images.h"
#include "tests/support/runtime_screen.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

// Expects v to round into 0 to 255, since the cast does no clamping; 2.5 gives 2 and 3.5 gives 4.
uint8_t nearest(float v) {
    return static_cast<uint8_t>(std::nearbyint(v)); // the default mode: ties to even
}

// One blended channel: a in single precision, a x source in single, the rest in double.
uint8_t expected_channel(uint32_t alpha, uint32_t src, uint32_t dst) {
    // Each narrowing to float is part of the expected result: the test compares whole bytes, so a
    // sum near a half could round the other way at another precision. Alpha 77 with source 240
    // over 32 gives 72.47 + 22.34 = 94.81, so 95.
    const float a = static_cast<float>(alpha / 255.0);
    const float as = a * static_cast<float>(src);
    const double sum = static_cast<double>(as) + (1.0 - static_cast<double>(a)) * dst;
    return nearest(static_cast<float>(sum));
}

// Two alphas combined: the quotients and differences in single precision, 1 - product in double.
uint8_t expected_alpha(uint32_t i, uint32_t j) {
    const float fi = static_cast<float>(i / 255.0), fj = static_cast<float>(j / 255.0);
    const float di = static_cast<float>(1.0 - fi), dj = static_cast<float>(1.0 - fj);
    // The transparencies multiply, so either alpha at 255 makes the product 0 and the result 255.
    // For 128 and 128: 255 - 127 * 127 / 255 = 191.75, so 192.
    const float product = di * dj;
    return nearest(static_cast<float>((1.0 - static_cast<double>(product)) * 255.0));
}

// What pset should leave when colour col is written over d with blending on.
uint32_t expected_pset(uint32_t d, uint32_t col) {
    const uint32_t a = col >> 24;
    if (a == 255) return col;
    if (a == 0) return d;
    // Clearing each channel's low bit before the add keeps the shift from moving it into the
    // channel below. The mask also drops both alphas, which are combined separately.
    if (a == 127 || a == 128)
        return (((d & 0xFEFEFE) + (col & 0xFEFEFE)) >> 1) | uint32_t(expected_alpha(a, d >> 24)) << 24;
    uint32_t out = uint32_t(expected_alpha(d >> 24, a)) << 24;
    for (int shift = 0; shift < 24; shift += 8)
        out |= uint32_t(expected_channel(a, (col >> shift) & 255, (d >> shift) & 255)) << shift;
    return out;
}

// Gives each test an 8 x 4 32-bit screen, so pixel (x, y) is cell y * 8 + x of 32. The base SetUp
// has to run first, because it prepares the image table that screen_image() uses.
struct Blend : RuntimeScreen {
    int32_t h = 0;
    void SetUp() override {
        RuntimeScreen::SetUp();
        h = screen_image(8, 4); // builds the tables
    }
    // Image handles are negative, so the table index is -h.
    uint32_t *cells() const { return reinterpret_cast<uint32_t *>(img[-h].pixels); }
};

TEST_F(Blend, AlphaTableMatchesTheFormulaEverywhere) {
    ASSERT_NE(ablend, nullptr);
    int wrong = 0;
    for (uint32_t i = 0; i < 256; ++i)
        for (uint32_t j = 0; j < 256; ++j) {
            wrong += ablend[(i << 8) | j] != expected_alpha(i, j);
            // The combination is symmetric, which lets expected_pset pass the two alphas in either
            // order.
            wrong += ablend[(i << 8) | j] != ablend[(j << 8) | i];
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(ablend127, ablend + 127 * 256);
    EXPECT_EQ(ablend128, ablend + 128 * 256);
    EXPECT_EQ(ablend[(255 << 8) | 128], 255);
    EXPECT_EQ(ablend[0], 0);
}

TEST_F(Blend, ChannelTableMatchesTheFormulaEverywhere) {
    ASSERT_NE(cblend, nullptr);
    int wrong = 0;
    for (uint32_t a = 0; a < 256; ++a) {
        EXPECT_EQ(cblend_row(a), cblend + (a << 16)) << a;
        EXPECT_TRUE(cblend_row_filled(a)) << a;
    }
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t s = 0; s < 256; ++s)
            for (uint32_t d = 0; d < 256; ++d)
                wrong += cblend[(a << 16) | (s << 8) | d] != expected_channel(a, s, d);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(cblend[(255 << 16) | (0x12 << 8) | 0x34], 0x12);
    EXPECT_EQ(cblend[(0 << 16) | (0x12 << 8) | 0x34], 0x34);
}

TEST_F(Blend, PsetBlendsByAlpha) {
    const uint32_t under[] = {0xFFC08020, 0x80FF0001, 0x00000000, 0x3A5B7C9D};
    // These alphas reach every branch of expected_pset: unchanged, averaged, computed by formula
    // and replaced.
    for (uint32_t alpha : {0u, 1u, 77u, 127u, 128u, 200u, 254u, 255u})
        for (uint32_t d : under) {
            const uint32_t col = alpha << 24 | 0x3060F0;
            // Reset for each colour, or one blend's result would become the next one's background.
            cells()[0] = d;
            pset(0, 0, col);
            EXPECT_EQ(cells()[0], expected_pset(d, col)) << std::hex << "alpha " << alpha << " over " << d;
        }
}

TEST_F(Blend, ChannelRowsAreFilledOnlyWhenTheirAlphaBlends) {
    cblend_rows_reset_for_tests();
    // Opaque, invisible and half-transparent colours need no channel row.
    for (uint32_t alpha : {0u, 127u, 128u, 255u}) pset(0, 0, alpha << 24 | 0x3060F0);
    fast_boxfill(0, 0, 7, 3, 0xFF102030);
    for (uint32_t a = 0; a < 256; ++a) EXPECT_FALSE(cblend_row_filled(a)) << a;
    pset(0, 0, 0x4D445566);
    fast_boxfill(0, 1, 3, 1, 0xC8010203);
    for (uint32_t a = 0; a < 256; ++a) EXPECT_EQ(cblend_row_filled(a), a == 0x4D || a == 0xC8) << a;
}

// Blends in a random order of alphas, over random pixels, each row filled the first time its alpha is met
// (every row unfilled at the start), against the formulas.
TEST_F(Blend, LazilyFilledRowsBlendAsTheFormulasSay) {
    cblend_rows_reset_for_tests();
    std::mt19937 random(20250104);
    int wrong = 0;
    for (int i = 0; i < 200000; ++i) {
        const uint32_t d = uint32_t(random()), col = uint32_t(random());
        const int x = int(random() % 8), y = int(random() % 4);
        cells()[y * 8 + x] = d;
        if (i % 2)
            pset(x, y, col);
        else
            fast_boxfill(x, y, x, y, col);
        wrong += cells()[y * 8 + x] != expected_pset(d, col);
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Blend, HalfAlphaOverOpaqueAveragesTheChannels) {
    cells()[1] = 0xFF112233;
    pset(1, 0, 0x80445567);
    // (0x11 + 0x44) / 2 = 0x2A, (0x22 + 0x55) / 2 = 0x3B, (0x32 + 0x66) / 2 = 0x4C: low bits dropped.
    EXPECT_EQ(cells()[1], 0xFF2A3B4Cu);
}

TEST_F(Blend, BlendOffWritesTheColourItself) {
    write_page->blend_off = 1;
    cells()[2] = 0xFF112233;
    pset(2, 0, 0x4D445566);
    EXPECT_EQ(cells()[2], 0x4D445566u);
    // Alpha 0 would leave the pixel alone if blending were on; here the zero is stored.
    pset(2, 0, 0);
    EXPECT_EQ(cells()[2], 0u);
}

TEST_F(Blend, OneByteImagesTakeTheMaskedColour) {
    int32_t pal = func__newimage(4, 4, 12, 1);
    sub__dest(pal);
    // Mode 12 keeps the low four bits, so 0x1C becomes 0x0C and 0x23 below becomes 3. Pixel (1, 1)
    // of a 4-wide image is byte 5.
    pset(1, 1, 0xFFFFFF1C);
    EXPECT_EQ(img[-pal].pixels[5], 0x0C);
    fast_boxfill(0, 2, 3, 3, 0x23);
    for (int i = 8; i < 16; ++i) EXPECT_EQ(img[-pal].pixels[i], 3) << i;
    EXPECT_EQ(img[-pal].pixels[7], 0);
}

TEST_F(Blend, ClippedPsetStaysInTheViewport) {
    write_page->view_left = 2;
    write_page->view_right = 5;
    write_page->view_top = 1;
    write_page->view_bottom = 2;
    // Four points, each one step outside a different edge; the limits are inclusive, so the corner
    // (5, 2) is still drawn.
    pset_and_clip(1, 1, 0xFFFFFFFF);
    pset_and_clip(6, 1, 0xFFFFFFFF);
    pset_and_clip(3, 0, 0xFFFFFFFF);
    pset_and_clip(3, 3, 0xFFFFFFFF);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(cells()[i], 0u) << i;
    pset_and_clip(5, 2, 0xFFFFFFFF);
    EXPECT_EQ(cells()[2 * 8 + 5], 0xFFFFFFFFu);
}

TEST_F(Blend, BoxfillBlendsEveryPixelLikePset) {
    for (uint32_t alpha : {0u, 77u, 127u, 128u, 255u}) {
        // Refilled for every alpha with a different value in each cell. The largest multiple, 31 *
        // 5 = 155, fits its byte, so no channel carries into the next and alpha stays 0x80.
        for (int i = 0; i < 32; ++i) cells()[i] = 0x80000000u | uint32_t(i * 0x050301);
        const uint32_t col = alpha << 24 | 0x3060F0;
        fast_boxfill(1, 1, 6, 2, col);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                // Rebuilt from the index because the box has already overwritten the cell.
                const uint32_t d = 0x80000000u | uint32_t((y * 8 + x) * 0x050301);
                const bool in = x >= 1 && x <= 6 && y >= 1 && y <= 2;
                EXPECT_EQ(cells()[y * 8 + x], in ? expected_pset(d, col) : d)
                    << alpha << " " << x << "," << y;
            }
    }
    write_page->blend_off = 1; // blending off: exactly the colour, alpha included
    fast_boxfill(0, 0, 7, 3, 0x10203040);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(cells()[i], 0x10203040u);
}

} // namespace
