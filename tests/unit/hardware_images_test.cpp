// Hardware images without a window: power-of-two padding, texture coordinates, the triangle batch's
// growth, and the put/free command queue as the program thread sees it.
#include "libzv/display/display_frames.h"
#include "libzv/display/hardware_commands.h"
#include "libzv/display/hardware_images.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/video/colors.h"
#include "libzv/video/images.h"
#include "tests/support/runtime_screen.h"
#include "tests/support/take_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

TEST(HardwareImages, SidesRoundUpToPowersOfTwo) {
    const int32_t cases[][2] = {{1, 1},       {2, 2},       {3, 4},      {700, 1024},
                                {1000, 1024}, {1024, 1024}, {1025, 2048}};
    for (const auto &c : cases) EXPECT_EQ(NPO2_round_up(c[0]), c[1]) << c[0];
}

TEST(HardwareImages, A1000x700FrameIsPaddedTo1024SquareWithItsEdgeRepeated) {
    const int32_t w = 1000, h = 700;
    std::vector<uint32_t> px(size_t(w) * h);
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) px[size_t(y) * w + x] = uint32_t(y) << 16 | uint32_t(x);
    int32_t pw = w, ph = h;
    const uint32_t *out = NPO2_texture_generate(&pw, &ph, px.data());
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out, px.data());
    EXPECT_EQ(pw, 1024);
    EXPECT_EQ(ph, 1024);
    for (int32_t y = 0; y < h; y++) {
        for (int32_t x : {0, 1, 500, 999})
            ASSERT_EQ(out[y * 1024 + x], px[size_t(y) * w + x]) << x << "," << y;
        ASSERT_EQ(out[y * 1024 + 1000], px[size_t(y) * w + 999]) << y; // the edge column, once
    }
    for (int32_t x = 0; x <= 1000; x++) ASSERT_EQ(out[700 * 1024 + x], out[699 * 1024 + x]) << x;

    // The texture coordinates of the whole frame then reach just inside its last pixel.
    float s1, s2, t1, t2;
    hardware_img_texcoords(0, w - 1, pw, &s1, &s2);
    hardware_img_texcoords(0, h - 1, ph, &t1, &t2);
    EXPECT_FLOAT_EQ(s1, 0.01f / 1024);
    EXPECT_FLOAT_EQ(s2, 999.99f / 1024);
    EXPECT_FLOAT_EQ(t2, 699.99f / 1024);
    // Mirrored: the insets follow the pixel, not the argument.
    hardware_img_texcoords(w - 1, 0, pw, &s1, &s2);
    EXPECT_FLOAT_EQ(s1, 999.99f / 1024);
    EXPECT_FLOAT_EQ(s2, 0.01f / 1024);
}

TEST(HardwareImages, PowerOfTwoSidesAreUsedAsTheyAre) {
    std::vector<uint32_t> px(64 * 16, 7);
    int32_t w = 64, h = 16;
    EXPECT_EQ(NPO2_texture_generate(&w, &h, px.data()), px.data());
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 16);
    // Only one side short: the other is kept, and no column is repeated past the width.
    std::vector<uint32_t> tall(4 * 3);
    for (size_t i = 0; i < tall.size(); i++) tall[i] = uint32_t(i);
    w = 4, h = 3;
    const uint32_t *out = NPO2_texture_generate(&w, &h, tall.data());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
    for (int i = 0; i < 4; i++) EXPECT_EQ(out[12 + i], tall[8 + size_t(i)]) << i;
}

TEST(HardwareImages, TheBatchHoldsTwoTrianglesPerRectangleAndGrowsByDoubling) {
    hardware_buffer_vertices_count = hardware_buffer_texcoords_count = 0;
    const int64_t vmax = hardware_buffer_vertices_max, tmax = hardware_buffer_texcoords_max;
    ASSERT_TRUE(hardware_buffer_add_rect(10, 20, 13, 21, 0.1f, 0.2f, 0.3f, 0.4f));
    // The inclusive corners become the far edges of the last pixels.
    const float v[12] = {10, 20, 14, 20, 10, 22, 10, 22, 14, 20, 14, 22};
    const float t[12] = {0.1f, 0.2f, 0.3f, 0.2f, 0.1f, 0.4f, 0.1f, 0.4f, 0.3f, 0.2f, 0.3f, 0.4f};
    for (int i = 0; i < 12; i++) {
        EXPECT_EQ(hardware_buffer_vertices[i], v[i]) << i;
        EXPECT_EQ(hardware_buffer_texcoords[i], t[i]) << i;
    }
    EXPECT_EQ(hardware_buffer_vertices_count, 12);
    EXPECT_EQ(hardware_buffer_texcoords_count, 12);
    if (vmax == 1 && tmax == 1) { // the first use in this process: the capacities from the start
        EXPECT_EQ(hardware_buffer_vertices_max, 20);
        EXPECT_EQ(hardware_buffer_texcoords_max, 14);
        ASSERT_TRUE(hardware_buffer_add_rect(0, 0, 0, 0, 0, 0, 1, 1));
        EXPECT_EQ(hardware_buffer_vertices_max, 58);
        EXPECT_EQ(hardware_buffer_texcoords_max, 40);
    }
    for (int i = 0; i < 1000; i++) ASSERT_TRUE(hardware_buffer_add_rect(0, 0, 1, 1, 0, 0, 1, 1));
    EXPECT_GE(hardware_buffer_vertices_max, hardware_buffer_vertices_count);
    EXPECT_EQ(hardware_buffer_vertices[hardware_buffer_vertices_count - 1], 2.0f);
    hardware_buffer_vertices_count = hardware_buffer_texcoords_count = 0; // no GL here to flush to
}

// A hardware image as the program makes one (pixels copied, texture at first use), and the command
// queue put back as it was.
struct HardwareCommands : RuntimeScreen {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(6, 0xFF102030);
    int64_t saved_order = 0;
    void SetUp() override {
        RuntimeScreen::SetUp();
        saved_order = display_frame_order_next.load();
        hardware_commands_retire(INT64_MAX);
    }
    void TearDown() override {
        hardware_commands_retire(INT64_MAX);
        display_frame_order_next.store(saved_order);
        RuntimeScreen::TearDown();
    }
    int32_t make() { return new_hardware_img(3, 2, pixels.data(), HARDWARE_IMG_DEFER | HARDWARE_IMG_COPY); }
    // Through the program's own statements: a 32-bit image copied into a hardware image.
    static int32_t program_image() {
        const int32_t source = func__newimage(3, 2, 32, 1);
        const int32_t h = func__copyimage(source, 33, 1);
        sub__freeimage(source, 1);
        return h;
    }
};

TEST_F(HardwareCommands, APutBelongsToTheFrameBuiltNextAndIsRetiredAfterIt) {
    int32_t h = make();
    ASSERT_TRUE(is_hardware_img_handle(h));
    const hardware_img_struct *im = hardware_img_live(h);
    ASSERT_NE(im, nullptr);
    EXPECT_NE(im->pixels, pixels.data()); // a copy
    EXPECT_EQ(im->filter_min, -1);
    EXPECT_EQ(im->draw_setting, 1);

    display_frame_order_next.store(42);
    EXPECT_EQ(hardware_img_queue_put(h, 0, 0, 2, 1), 1);
    EXPECT_EQ(hardware_img_queue_put(h, 5, 5, 7, 6, 1), 1);
    EXPECT_EQ(hardware_commands_pending(), 2);
    hardware_commands_retire(42); // frame 42 is the one shown: its puts stay
    EXPECT_EQ(hardware_commands_pending(), 2);
    hardware_commands_retire(43);
    EXPECT_EQ(hardware_commands_pending(), 0);

    EXPECT_EQ(hardware_img_queue_put(h - 1, 0, 0, 1, 1), 0) << "no image there";
    EXPECT_EQ(hardware_img_queue_put(-2, 0, 0, 1, 1), 0) << "a software handle";
    sub__freeimage(h, 1);
    EXPECT_EQ(new_error.load(), 0);
}

TEST_F(HardwareCommands, FreeingWithoutAWindowReleasesAtOnceAndDropsTheImagesPuts) {
    int32_t keep = make(), h = make();
    EXPECT_EQ(hardware_img_queue_put(h, 0, 0, 2, 1), 1);
    EXPECT_EQ(hardware_img_queue_put(keep, 0, 0, 2, 1), 1);
    hardware_img_queue_free(h);
    EXPECT_EQ(hardware_img_live(h), nullptr);
    EXPECT_EQ(hardware_img_record(h), nullptr);
    EXPECT_EQ(hardware_commands_pending(), 1);
    EXPECT_EQ(hardware_img_queue_put(h, 0, 0, 2, 1), 0);
    EXPECT_EQ(make(), h) << "the slot is handed out again";
    hardware_img_queue_free(h);
    hardware_img_queue_free(keep);
}

// The runtime's own images (the letterbox bars, each frame's texture) share the list, and a freed slot
// is handed out first: a program's stale handle must not reach the one that took its slot.
TEST_F(HardwareCommands, AFreedHandleNeverReachesTheRuntimesImageThatTookItsSlot) {
    const int32_t freed = program_image();
    ASSERT_TRUE(is_hardware_img_handle(freed));
    sub__freeimage(freed, 1); // no window: the slot is free at once
    ASSERT_EQ(take_error(), 0);
    uint32_t black = 0xFF000000;
    const int32_t own =
        new_hardware_img(1, 1, &black, HARDWARE_IMG_DEFER | HARDWARE_IMG_COPY | HARDWARE_IMG_OWN);
    ASSERT_EQ(own, freed) << "the runtime's image takes the freed slot";

    const struct {
        const char *what;
        std::function<void()> statement;
    } statements[] = {
        {"sub__freeimage", [&] { sub__freeimage(freed, 1); }},
        {"func__width", [&] { EXPECT_EQ(func__width(freed, 1), 0); }},
        {"func__height", [&] { EXPECT_EQ(func__height(freed, 1), 0); }},
        {"sub__blend", [&] { sub__blend(freed, 1); }},
        {"sub__dontblend", [&] { sub__dontblend(freed, 1); }},
    };
    for (const auto &s : statements) {
        s.statement();
        EXPECT_EQ(take_error(), 258) << s.what;
    }
    EXPECT_EQ(hardware_img_queue_put(freed, 0, 0, 1, 1), 0);
    EXPECT_EQ(hardware_commands_pending(), 0);
    const hardware_img_struct *im = hardware_img_record(own);
    ASSERT_NE(im, nullptr) << "the runtime's image was freed";
    EXPECT_EQ(im->valid.load(), HARDWARE_IMG_RUNTIME);
    EXPECT_EQ(im->blend_off, 0);
    ASSERT_NE(im->pixels, nullptr);
    EXPECT_EQ(im->pixels[0], black);

    const int32_t next = program_image();
    EXPECT_NE(next, own) << "the program's next image gets a slot of its own";
    sub__freeimage(next, 1);
    EXPECT_EQ(take_error(), 0);
    free_hardware_img(own); // no texture was made: nothing for GL to do
}

TEST_F(HardwareCommands, BlendingStatementsSwitchTheHardwareImagesOwnBlending) {
    const int32_t h = program_image();
    const int32_t screen_blend_off = write_page->blend_off;
    sub__dontblend(h, 1);
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(hardware_img_live(h)->blend_off, 1);
    sub__blend(h, 1);
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(hardware_img_live(h)->blend_off, 0);
    EXPECT_EQ(write_page->blend_off, screen_blend_off);
    sub__freeimage(h, 1);
    sub__dontblend(h, 1);
    EXPECT_EQ(take_error(), 258);
}

TEST_F(HardwareCommands, AFullQueueRefusesPutsUntilItDrains) {
    int32_t h = make();
    for (int64_t i = 0; i < hardware_commands_max; i++)
        ASSERT_EQ(hardware_img_queue_put(h, 0, 0, 1, 1), 1) << i;
    EXPECT_EQ(hardware_img_queue_put(h, 0, 0, 1, 1), 0);
    EXPECT_EQ(hardware_commands_pending(), hardware_commands_max);
    hardware_commands_retire(INT64_MAX);
    EXPECT_EQ(hardware_img_queue_put(h, 0, 0, 1, 1), 1);
    hardware_img_queue_free(h);
}

} // namespace
