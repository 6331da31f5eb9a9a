// The key state of key intake, for tests without a window: every buffer, flag and pairing back to its
// start before and after each test, and the buffers read back.
#pragma once

#include "libzv/display/display_frames.h"
#include "libzv/display/gl_presentation.h"
#include "libzv/display/window_state.h"
#include "libzv/keyboard/key_intake.h"
#include "libzv/keyboard/layer_keys.h"
#include "libzv/runtime_flags.h"
#include "libzv/src/storage/cmem.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using pair = std::pair<int, int>; // (character, scan code) as the BIOS buffer holds them

struct KeyIntakeTest : ::testing::Test {
    void SetUp() override {
        if (!cmem) cmem_init();
        reset();
    }
    void TearDown() override { reset(); }
    // The key state and every flag a key press may change, back to their start values.
    static void reset() {
        key_intake_reset_for_tests();
        layer_keys_reset_for_tests();
        close_program = 0;
        exit_value = 0;
        exit_blocked = 0;
        zvevent = 0;
        full_screen = 0;
        full_screen_set = -1;
        fullscreen_smooth = 0;
        fullscreen_allowedmode = 0;
        fullscreen_allowedsmooth = 0;
        force_display_update = 0;
    }
    static std::vector<pair> bios() {
        std::vector<pair> out;
        uint8_t c = 0, s = 0;
        while (bios_keyboard_buffer_take(&c, &s)) out.emplace_back(c, s);
        return out;
    }
    // The ring's entries as they are stored: the signed code in the low half, the keypad bit above.
    static std::vector<int64_t> raw_ring() {
        std::vector<int64_t> out;
        int64_t e = 0;
        while (keyhit_take(&e)) out.push_back(e);
        return out;
    }
    // The signed codes alone.
    static std::vector<int64_t> ring() {
        std::vector<int64_t> out;
        for (int64_t e : raw_ring()) out.push_back(int32_t(uint32_t(uint64_t(e))));
        return out;
    }
    static std::vector<int> port() {
        uint8_t values[256];
        const int32_t count = port60h_copy(values);
        return std::vector<int>(values, values + count);
    }
    static void tap(uint32_t code) {
        keydown(code);
        keyup(code);
    }
};
