// Keys from the platform layer: each keyboard key's release and repeats give the code its press gave,
// whatever the event reads as by then; a release of a key never seen pressed lets go only of a held code.
// Without a display the window has no focus, so special keys' presses are ignored here.
#include "libzv/keyboard/key_codes.h"
#include "libzv/keyboard/layer_keys.h"
#include "libzv/platform/platform.h"
#include "tests/support/key_intake_fixture.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct LayerKeys : KeyIntakeTest {
    static void character(uint32_t code_point, uint32_t physical, int press) {
        layer_key_event(platform_key_event{platform_key_character, code_point, physical, press});
    }
};

constexpr uint32_t key_a = 38, key_shift = 50; // X keycodes of the US keymap

TEST_F(LayerKeys, ReleaseGivesWhatThePressGave) {
    character('A', key_a, 1); // Shift was down
    character('a', key_a, 0); // and went up first
    EXPECT_EQ(ring(), (std::vector<int64_t>{'A', -'A'}));
    EXPECT_EQ(keyheld('A'), 0);
    EXPECT_EQ(keyheld_count(), 0);
    // A release the layer can no longer read (the focus went away) still lets go of the key.
    character('a', key_a, 1);
    layer_key_event(platform_key_event{platform_key_none, 0, key_a, 0});
    EXPECT_EQ(ring(), (std::vector<int64_t>{'a', -'a'}));
    EXPECT_EQ(keyheld_count(), 0);
}

TEST_F(LayerKeys, RepeatsPressAgainAsTheFirstPressAndQueueOneMakeCode) {
    character('a', key_a, 1);
    uint8_t c = 0, s = 0;
    sleep_break = 0;
    character('A', key_a, 1); // a repeat after Shift went down
    EXPECT_EQ(sleep_break.load(), 1) << "a repeat ends the key wait";
    character('a', key_a, 1);
    character('a', key_a, 0);
    EXPECT_EQ(ring(), (std::vector<int64_t>{'a', 'a', 'a', -'a'}));
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(bios_keyboard_buffer_take(&c, &s));
        EXPECT_EQ(c, 'a');
        EXPECT_EQ(s, 30);
    }
    EXPECT_FALSE(bios_keyboard_buffer_take(&c, &s));
    EXPECT_EQ(port(), (std::vector<int>{0x1E, 0x9E}));
}

TEST_F(LayerKeys, ReleaseOfAKeyNeverSeenPressedLetsGoOnlyOfAHeldCode) {
    keydown(key_left_shift); // as start-up reports a Shift that was down before the window
    ring();
    layer_key_event(platform_key_event{platform_key_special, GLUT_KEY_SHIFT_L, key_shift, 0});
    EXPECT_EQ(keyheld(key_left_shift), 0);
    EXPECT_EQ(ring(), (std::vector<int64_t>{-int64_t(key_left_shift)}));
    character('q', 24, 0);
    layer_key_event(platform_key_event{platform_key_none, 0, 25, 0});
    EXPECT_EQ(ring(), std::vector<int64_t>{}) << "a stray release reached the key-hit ring";
}

TEST_F(LayerKeys, SpecialKeysInTheBackgroundAreIgnored) {
    layer_key_event(platform_key_event{platform_key_special, GLUT_KEY_F1, 67, 1});
    layer_key_event(platform_key_event{platform_key_special, GLUT_KEY_F1, 67, 0});
    EXPECT_EQ(ring(), std::vector<int64_t>{});
    EXPECT_EQ(keyheld_count(), 0);
}

TEST_F(LayerKeys, PauseAndBreakPairByKeyOrAsTheLayerPairedThem) {
    // Ctrl+Pause is Break; Ctrl let go first makes the key's release read as Pause.
    layer_key_event(platform_key_event{platform_key_break, 0, 127, 1});
    layer_key_event(platform_key_event{platform_key_pause, 0, 127, 0});
    EXPECT_EQ(close_program.load(), 1);
    EXPECT_EQ(ring(), (std::vector<int64_t>{-int64_t(key_break)})); // the press acts and goes no further
    EXPECT_EQ(keyheld_count(), 0);
    // A layer that pairs them itself gives no keyboard key.
    layer_key_event(platform_key_event{platform_key_pause, 0, 0, 1});
    layer_key_event(platform_key_event{platform_key_pause, 0, 0, 0});
    EXPECT_EQ(ring(), (std::vector<int64_t>{-int64_t(key_pause)}));
    EXPECT_EQ(suspend_program.load() & 1, 1);
}

TEST_F(LayerKeys, CharactersBeyondAsciiTakeTheirCodePage437Byte) {
    character(0xE9, 26, 1);    // é
    character(0x3B1, 27, 1);   // α
    character(0x263A, 28, 1);  // ☺ (code page 437 byte 1)
    character(0x10348, 29, 1); // no code page 437 byte
    EXPECT_EQ(ring(), (std::vector<int64_t>{0x82, 0xE0, 1, int64_t(key_unicode_base + 0x10348)}));
}

} // namespace
