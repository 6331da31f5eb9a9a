// A test fixture with the runtime's image side as start-up leaves it: fonts, glyph sets, palettes, a
// fresh image table and the 80 x 25 text screen, no pending error, the display hand-shake off (no
// display loop runs). screen_image() makes a program image the screen, as the tool does.
#pragma once

#include "fresh_strings.h"
#include "libzv/runtime_flags.h"
#include "libzv/startup.h"
#include "libzv/text/fonts.h"
#include "libzv/video/images.h"
#include "libzv/video/palettes.h"
#include "libzv/video/screen.h"

#include <gtest/gtest.h>

struct RuntimeScreen : FreshStrings {
    void SetUp() override {
        FreshStrings::SetUp();
        lock_display_required = 0;
        fonts_init();
        images_init();
        startup_create_screen();
        ASSERT_EQ(new_error.load(), 0);
    }
    // A new width x height image of the given mode, made the screen. Returns its handle.
    int32_t screen_image(int32_t width, int32_t height, int32_t mode = 32) {
        int32_t h = func__newimage(width, height, mode, 1);
        zvg_screen(h, 0, 0, 0, 0, 1);
        return h;
    }
    // The destination's 32-bit pixel at (x, y).
    static uint32_t pixel32(int32_t x, int32_t y) {
        return reinterpret_cast<uint32_t *>(write_page->pixels)[int64_t(y) * write_page->width + x];
    }
};
