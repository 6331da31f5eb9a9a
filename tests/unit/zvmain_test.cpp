// The report routine's inlined per-pixel work against what it stands for: the pixel value stored into
// the unsigned 32-bit colour through the x87 rounding conversion (round_to_int64 of the widened value),
// read with the out-of-line func_point_general; and the extended-precision averages.
#include "internal/c/zvx/report_loop.h"
#include "internal/c/zvx/report_pixels.h"
#include "internal/c/zvx/report_variables.h"
#include "libzv/runtime_flags.h"
#include "libzv/src/process/fpu_control.h"
#include "libzv/src/strings/number_text.h"
#include "libzv/video/images.h"
#include "libzv/video/pixels.h"
#include "tests/support/headless_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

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

// The pixel loop over a 32-bit source: the stretches it runs in registers give the sums, count and final
// variables that the statements one by one give (read with the general read, converted the x87 way),
// with zvevent clear, set before the loop, and set over and over by another thread while it runs.
class ReportLoop : public ReportPixels {
  protected:
    void SetUp() override {
        ReportPixels::SetUp();
        report_variables_create();
    }
    struct totals {
        int64_t red = 0, green = 0, blue = 0, count = 0;
        uint32_t last = 0;
        bool operator==(const totals &) const = default;
    };
    // Runs the routine's loop over the image.
    totals run_loop(int32_t handle) {
        *__LONG_W = func__width(handle, 1);
        *__LONG_H = func__height(handle, 1);
        *__INTEGER64_SUMR = *__INTEGER64_SUMG = *__INTEGER64_SUMB = *__INTEGER64_PIXELCOUNT = 0;
        const int32_t saved_source = read_page_index;
        sub__source(handle);
        report_pixel_loop();
        sub__source(-int32_t(saved_source));
        EXPECT_EQ(*__LONG_X, *__LONG_W);
        EXPECT_EQ(*__LONG_Y, *__LONG_H);
        return {*__INTEGER64_SUMR, *__INTEGER64_SUMG, *__INTEGER64_SUMB, *__INTEGER64_PIXELCOUNT,
                *__ULONG_PIXELCOLOR};
    }
    // The statements one at a time.
    static totals reference(int32_t handle) {
        const int32_t saved_source = read_page_index;
        sub__source(handle);
        totals t;
        for (int32_t y = 0; y < func__height(handle, 1); y++)
            for (int32_t x = 0; x < func__width(handle, 1); x++) {
                t.last = x87_ulong(func_point_general(float(x), float(y), 1));
                t.red += red_of(t.last);
                t.green += green_of(t.last);
                t.blue += blue_of(t.last);
                t.count += 1;
            }
        sub__source(-int32_t(saved_source));
        return t;
    }
    static int32_t image_of_classes(int32_t w, int32_t h) {
        const uint32_t colours[] = {0x00000000, 0xFF804020, 0x00FF0000, 0x80000000, 0x7FFFFFFF, 0xFFFFFFFF,
                                    0x01020304, 0xFE00FF01, 0x000000FF, 0xFFFF0000, 0x12345678};
        int32_t handle = func__newimage(w, h, 32, 1);
        uint32_t *cells = reinterpret_cast<uint32_t *>(img[-handle].pixels);
        for (int64_t i = 0; i < int64_t(w) * h; i++) cells[i] = colours[(i * 7 + i / w) % std::size(colours)];
        return handle;
    }
};

TEST_F(ReportLoop, SumsMatchTheStatementsOneByOne) {
    const struct { int32_t w, h; } sizes[] = {{1, 1}, {7, 3}, {1, 9}, {640, 480}};
    for (auto size : sizes) {
        SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
        int32_t handle = image_of_classes(size.w, size.h);
        const totals want = reference(handle);
        EXPECT_EQ(want.count, int64_t(size.w) * size.h);
        zvevent.store(0);
        EXPECT_TRUE(run_loop(handle) == want);
        zvevent.store(1); // every check then runs evnt, which finds nothing to report
        EXPECT_TRUE(run_loop(handle) == want);
        EXPECT_EQ(zvevent.load(), 0);
        sub__freeimage(handle, 1);
    }
}

TEST_F(ReportLoop, EventsFromAnotherThreadChangeNothing) {
    int32_t handle = image_of_classes(1000, 300);
    const totals want = reference(handle);
    std::atomic<bool> done{false};
    std::thread setter([&] {
        while (!done.load()) {
            zvevent.store(1);
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 5; i++) EXPECT_TRUE(run_loop(handle) == want);
    done.store(true);
    setter.join();
    zvevent.store(0);
    sub__freeimage(handle, 1);
}

} // namespace
