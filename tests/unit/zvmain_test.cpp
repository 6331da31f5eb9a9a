// The report routine's inlined per-pixel work against what it stands for: the pixel value stored into
// the unsigned 32-bit colour through the x87 rounding conversion (round_to_int64 of the widened value),
// read with the out-of-line func_point_general; and the extended-precision averages.
#include "internal/c/zvx/report_pixels.h"
#include "libzv/src/fpu_control.h"
#include "libzv/src/number_text.h"
#include "libzv/video/images.h"
#include "libzv/video/pixels.h"
#include "tests/support/headless_runtime.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// What the routine's conversion stands for: widen to 80 bits, round to a 64-bit pattern, keep 32 bits.
uint32_t x87_ulong(double v) {
    return uint32_t(uint64_t(round_to_int64(static_cast<long double>(v))));
}

class ReportPixels : public ::testing::Test {
  protected:
    void SetUp() override {
        fpu_set_program_control_word();
        headless_runtime(true);
    }
};

TEST_F(ReportPixels, ConversionMatchesTheX87OneForEveryPixelValue) {
    // -1 (outside the image) and the colours with each byte at its edges.
    const double classes[] = {-1.0,       0.0,        1.0,        255.0,      256.0,      65535.0,
                              0x00FFFFFF, 0x01000000, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xFF000000,
                              0xFF804020, 0xFFFFFF00, 0xFFFFFFFE, 0xFFFFFFFF, 0x00FF0000, 0x0000FF00};
    for (double v : classes) EXPECT_EQ(pixel_value_to_ulong(v), x87_ulong(v)) << std::hexfloat << v;
    // A sweep across the whole 32-bit range (a prime stride touches every byte pattern position).
    for (uint64_t c = 0; c <= 0xFFFFFFFFu; c += 65521) {
        ASSERT_EQ(pixel_value_to_ulong(double(c)), x87_ulong(double(c))) << c;
        ASSERT_EQ(pixel_value_to_ulong(double(c)), uint32_t(c)) << c;
    }
    EXPECT_EQ(pixel_value_to_ulong(-1.0), 0xFFFFFFFFu);
}

TEST_F(ReportPixels, ChannelsIgnoreAlpha) {
    EXPECT_EQ(red_of(0xFF804020), 0x80u);
    EXPECT_EQ(green_of(0xFF804020), 0x40u);
    EXPECT_EQ(blue_of(0xFF804020), 0x20u);
    EXPECT_EQ(red_of(0x00FF0000), 255u); // transparent red counts as red
    EXPECT_EQ(blue_of(0xFFFFFF00), 0u);
}

// The inline read the loop uses, converted, gives the same colour as the general read converted the
// x87 way, for a 32-bit image holding every colour class, inside and around it.
TEST_F(ReportPixels, LoopReadMatchesTheGeneralReadInAndAroundTheImage) {
    const uint32_t colours[] = {0x00000000, 0xFF804020, 0x00FF0000, 0x80000000, 0x7FFFFFFF,
                                0xFFFFFFFF, 0x01020304, 0xFE00FF01, 0x000000FF, 0xFFFF0000};
    const int32_t w = 5, h = 2;
    int32_t handle = func__newimage(w, h, 32, 1);
    ASSERT_LT(handle, -1);
    img_struct *im = &img[-handle];
    std::memcpy(im->pixels, colours, sizeof colours);
    const int32_t saved_source = read_page_index;
    sub__source(handle);
    for (int32_t y = -1; y <= h; y++)
        for (int32_t x = -1; x <= w; x++) {
            const uint32_t fast = pixel_value_to_ulong(func_point(float(x), float(y), 1));
            const uint32_t general = x87_ulong(func_point_general(float(x), float(y), 1));
            EXPECT_EQ(fast, general) << x << ", " << y;
            const bool inside = x >= 0 && x < w && y >= 0 && y < h;
            EXPECT_EQ(fast, inside ? colours[y * w + x] : 0xFFFFFFFFu) << x << ", " << y;
        }
    sub__source(-int32_t(saved_source));
    sub__freeimage(handle, 1);
}

TEST_F(ReportPixels, AveragesDivideInExtendedPrecision) {
    struct average_case {
        int64_t sum, count;
        double want;
    } cases[] = {
        {128, 1, 128.0},
        {383, 2, 191.5},
        {255, 3, 85.0},
        {1, 3, 1.0 / 3.0},
        // The largest sums a 65535 x 65535 image of white gives: exact in extended precision.
        {int64_t(255) * 65535 * 65535, int64_t(65535) * 65535, 255.0},
        {int64_t(255) * 65535 * 65535 - 1, int64_t(65535) * 65535, 254.99999999976717},
    };
    for (const auto &c : cases)
        EXPECT_EQ(channel_average(c.sum, c.count), c.want) << c.sum << " / " << c.count;
}

} // namespace
