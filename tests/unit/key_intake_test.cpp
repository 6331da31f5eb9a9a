// Key intake without a window: presses and releases straight into keydown/keyup (and the callbacks'
// bodies with the modifiers given), read back from the BIOS buffer, the key-hit ring, the flag bytes and
// the port queue.
#include "libzv/display/display_frames.h"
#include "libzv/display/gl_presentation.h"
#include "libzv/display/window_state.h"
#include "libzv/keyboard/custom_events.h"
#include "libzv/keyboard/glut_keys.h"
#include "libzv/keyboard/key_intake.h"
#include "libzv/runtime_flags.h"
#include "libzv/src/storage/cmem.h"
#include "tests/support/key_intake_fixture.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using KeyIntake = KeyIntakeTest;

constexpr int64_t keypad_bit = int64_t(1) << 32;

TEST_F(KeyIntake, TypingAFillsEveryBufferAndItsReleaseQueuesTheBreakCode) {
    keydown('a');
    EXPECT_EQ(bios(), (std::vector<pair>{{97, 30}}));
    EXPECT_EQ(keyheld('a'), 1);
    EXPECT_EQ(sleep_break.load(), 1);
    // Cleared by hand so that the last check shows whether the release sets it again.
    sleep_break = 0;
    keyup('a');
    EXPECT_EQ(ring(), (std::vector<int64_t>{97, -97}));
    // A break code is the make code plus 0x80: 30 + 128 = 158, which is 0x9E.
    EXPECT_EQ(port(), (std::vector<int>{30, 0x9E}));
    EXPECT_EQ(keyheld('a'), 0);
    EXPECT_EQ(sleep_break.load(), 0) << "a release ends no key wait";
}

TEST_F(KeyIntake, CtrlAArrivesAsTheLetterAndTheTableMakesTheControlCharacter) {
    keydown(100306);
    // Character 1 with the Ctrl bit becomes 'a' (1 + 96 = 97), and the ring and the held list get
    // that letter. The BIOS entry is 1 again because the held 100306 selects the Ctrl column of
    // the key table.
    key_ascii_with_modifiers(1, 1, GLUT_ACTIVE_CTRL);
    EXPECT_EQ(bios(), (std::vector<pair>{{1, 30}}));
    EXPECT_EQ(ring(), (std::vector<int64_t>{100306, 97}));
    EXPECT_EQ(keyheld(97), 1);
    EXPECT_EQ(keyheld(100306), 1);
    EXPECT_EQ(keyheld_count(), 2);
}

// With Ctrl, 26 becomes 'z' by adding 96, while 1 with Shift as well becomes 'A' by adding 64. 10
// with Ctrl is taken as Enter instead of 'j', and without Ctrl both 10 and 1 pass unchanged.
TEST_F(KeyIntake, AsciiCallbackTranslations) {
    struct {
        int key, modifiers;
        int64_t code; // what reaches the ring
    } cases[] = {
        {1, GLUT_ACTIVE_CTRL | GLUT_ACTIVE_SHIFT, 'A'},
        {26, GLUT_ACTIVE_CTRL, 'z'},
        {10, GLUT_ACTIVE_CTRL, 13},
        {10, 0, 10},
        {1, 0, 1},
        {127, 0, 0x5300}, // Delete
        {127, GLUT_ACTIVE_CTRL, 0x5300},
        {0, GLUT_ACTIVE_CTRL, 200013}, // Ctrl+2 gives 0
        {'q', GLUT_ACTIVE_ALT, 'q'},
    };
    for (const auto &c : cases) {
        // The modifiers are passed as an argument and not pressed, so the ring holds just the
        // key's own press and release.
        key_ascii_with_modifiers(c.key, 1, c.modifiers);
        key_ascii_with_modifiers(c.key, 0, c.modifiers);
        EXPECT_EQ(ring(), (std::vector<int64_t>{c.code, -c.code})) << c.key << " mods " << c.modifiers;
        EXPECT_EQ(keyheld_count(), 0);
    }
}

// The held modifiers choose a column of the key table, Alt before Ctrl before Shift. A column
// value below 256 is buffered with the row's scan code, so Ctrl+A gives (1, 30). A larger one is
// split into character 0 and its high byte, so 0x5400 for Shift+F1 gives (0, 0x54).
TEST_F(KeyIntake, ModifiersChooseTheBiosCode) {
    struct {
        std::vector<uint32_t> held;
        uint32_t code;
        std::vector<pair> want;
    } cases[] = {
        {{100308}, 'a', {{0, 0x1E}}},         // Alt+A
        {{}, 0x3B00, {{0, 0x3B}}},            // F1
        {{100304}, 0x3B00, {{0, 0x54}}},      // Shift+F1
        {{100305}, 0x3B00, {{0, 0x5E}}},      // Ctrl+F1
        {{100307}, 0x3B00, {{0, 0x68}}},      // Alt+F1
        {{100304}, 'A', {{'A', 30}}},         // Shift+A: freeglut already made the capital
        {{100306, 100308}, 'a', {{0, 0x1E}}}, // Alt wins over Ctrl
        {{100303, 100305}, 'a', {{1, 30}}},   // Ctrl wins over Shift
        {{100306}, '5', {}},                  // Ctrl+5 makes nothing
        {{100308}, '1', {{0, 0x78}}},
        {{100304}, 9, {{0, 0x0F}}}, // Shift+Tab
        {{}, 0x4C00, {{0, 0x4C}}},  // a two-byte code without a row
        {{}, 0xC300, {{0, 0xC3}}},
        {{}, 0, {{0, 0}}},     // code 0
        {{}, 200, {{200, 0}}}, // a character no US key types
        {{}, 100317, {}},      // System Request: no BIOS form
        {{}, 0xFFFFFFFF, {}},
        {{}, 0x40000000 + 0x4E00, {}},
    };
    for (const auto &c : cases) {
        for (uint32_t m : c.held) keydown(m);
        bios(); // modifiers put nothing there
        keydown(c.code);
        EXPECT_EQ(bios(), c.want) << "code " << c.code;
        keyup(c.code);
        // There is no reset between rows, so a modifier left down here would choose the wrong
        // column for the next one.
        for (uint32_t m : c.held) keyup(m);
    }
}

TEST_F(KeyIntake, ShiftAloneSetsItsFlagAndEndsTheWaitButBuffersNothing) {
    keydown(100304);
    EXPECT_EQ(cmem[0x417], 0x02);
    EXPECT_EQ(port(), (std::vector<int>{0x2A}));
    EXPECT_EQ(sleep_break.load(), 1);
    EXPECT_TRUE(bios().empty());
    EXPECT_EQ(ring(), (std::vector<int64_t>{100304}));
    keyup(100304);
    EXPECT_EQ(cmem[0x417], 0);
    // port() does not drain, so the make code is still there in front of the break code 0x2A +
    // 0x80 = 0xAA.
    EXPECT_EQ(port(), (std::vector<int>{0x2A, 0xAA}));
}

// Left and right Ctrl share bit 0x04 of 0x417, and Alt keys share 0x08. The side shows elsewhere:
// the left keys add a bit in 0x418, the right ones add theirs in 0x496 on top of the constant
// 0x10.
TEST_F(KeyIntake, FlagBytesFollowTheHeldModifiers) {
    struct {
        uint32_t code;
        int b417, b418, b496;
    } cases[] = {
        {100303, 0x01, 0, 0x10},    {100304, 0x02, 0, 0x10}, {100305, 0x04, 0, 0x11},
        {100306, 0x04, 0x01, 0x10}, {100307, 0x08, 0, 0x12}, {100308, 0x08, 0x02, 0x10},
        {100300, 0x20, 0, 0x10},    {100301, 0x40, 0, 0x10},
    };
    for (const auto &c : cases) {
        keydown(c.code);
        EXPECT_EQ(cmem[0x417], c.b417) << c.code;
        EXPECT_EQ(cmem[0x418], c.b418) << c.code;
        EXPECT_EQ(cmem[0x496], c.b496) << c.code;
        keyup(c.code);
        // The other two bytes are not read after the release, but a bit left behind in them would
        // fail the exact comparison in the next row.
        EXPECT_EQ(cmem[0x417], 0) << c.code;
    }
}

// 100019 sets bit 0 of suspend_program, and the next press clears it and is used up by that. The
// swallowed 'x' reaches neither the BIOS buffer nor the ring, while 'y' after it types normally.
TEST_F(KeyIntake, PauseSwallowsTheNextPressWhichStillEndsTheWait) {
    keydown(100019);
    EXPECT_EQ(suspend_program.load() & 1, 1);
    EXPECT_EQ(zvevent.load(), 1);
    keyup(100019);
    // Drops the entries of the Pause key itself, so the empty ring below speaks for 'x' alone. The
    // BIOS buffer is not drained here, so its check also shows that Pause typed nothing.
    ring();
    sleep_break = 0;
    keydown('x');
    EXPECT_EQ(suspend_program.load() & 1, 0);
    EXPECT_EQ(sleep_break.load(), 1);
    EXPECT_TRUE(bios().empty());
    EXPECT_TRUE(ring().empty());
    keyup('x');
    keydown('y');
    EXPECT_EQ(bios(), (std::vector<pair>{{'y', 21}}));
}

TEST_F(KeyIntake, CtrlNumLockPausesToo) {
    keydown(100305);
    keydown(100300);
    // The program is still suspended when the test ends. Without the reset in the fixture, the
    // next test would lose its first press.
    EXPECT_EQ(suspend_program.load() & 1, 1);
}

// 100318 asks to close without a modifier, 100302 and 100296 need Ctrl, and F4 (0x3E00) needs Alt.
// When exit_blocked is set, close_program stays 0 and exit_value receives a bit instead: 1 for
// Alt+F4, 2 for the others.
TEST_F(KeyIntake, CloseRequestsCloseOrWaitWhileTheProgramBlocksClosing) {
    struct {
        std::vector<uint32_t> held;
        uint32_t code;
        int32_t blocked_bit; // 0: no close request
    } cases[] = {
        {{}, 100318, 2},       {{100305}, 100302, 2}, {{100306}, 100296, 2}, {{100307}, 0x3E00, 1},
        {{100308}, 0x3E00, 1}, {{}, 0x3E00, 0},       {{}, 100296, 0},       {{100304}, 0x3E00, 0},
    };
    for (int blocked = 0; blocked <= 1; blocked++) {
        for (const auto &c : cases) {
            exit_blocked = blocked;
            for (uint32_t m : c.held) keydown(m);
            // Removes the modifier presses, which do enter the ring, so that the empty-ring check
            // below concerns the closing key.
            ring();
            keydown(c.code);
            const bool request = c.blocked_bit != 0;
            EXPECT_EQ(close_program.load(), request && !blocked ? 1 : 0) << c.code;
            EXPECT_EQ(exit_value.load(), request && blocked ? c.blocked_bit : 0) << c.code;
            // A close request goes no further than the held list.
            if (request) {
                EXPECT_TRUE(ring().empty()) << c.code;
            }
            EXPECT_EQ(sleep_break.load(), 1);
            keyup(c.code);
            for (uint32_t m : c.held) keyup(m);
            // The fixture resets only between tests, so a 1 left here would fail the next row that
            // expects no request.
            close_program = 0;
            exit_value = 0;
        }
    }
}

// A full BIOS buffer refuses the new entry and keeps the old ones: of sixteen letters, 'p' is lost
// and 'o' is the last one read. The key-hit ring does the opposite and gives up its oldest entry.
TEST_F(KeyIntake, SixteenthUnreadBiosEntryIsDropped) {
    const char typed[] = "abcdefghijklmnop";
    for (int i = 0; i < 16; i++) tap(uint32_t(typed[i]));
    const std::vector<pair> got = bios();
    ASSERT_EQ(got.size(), 15u);
    EXPECT_EQ(got.front().first, 'a');
    EXPECT_EQ(got.back().first, 'o');
    tap('q');
    EXPECT_EQ(bios(), (std::vector<pair>{{'q', 16}})) << "room again once read";
}

TEST_F(KeyIntake, FullKeyHitRingOverwritesItsOldestEntry) {
    // Let go of each code without a release entry, so only the presses fill the ring.
    for (uint32_t i = 0; i <= 8191; i++) {
        keydown(0x40000000 + i);
        keyheld_remove(0x40000000 + i);
    }
    const std::vector<int64_t> got = ring();
    // 8192 presses meet room for 8191 entries, so the one for i = 0 is overwritten and reading
    // starts at i = 1.
    ASSERT_EQ(got.size(), 8191u);
    EXPECT_EQ(got.front(), 0x40000000 + 1);
    EXPECT_EQ(got.back(), 0x40000000 + 8191);
}

// The ring value depends on the key code alone, while the BIOS entry also follows the modifiers.
// 200001 with Shift is still 0x4F00 in the ring but types '1', and 100256 with Shift is still '0'
// in the ring but types the extended code 0x52.
TEST_F(KeyIntake, KeypadKeysReachTheirRowsAndCarryTheKeypadBit) {
    struct {
        std::vector<uint32_t> held;
        uint32_t code;
        int64_t hit;
        std::vector<pair> want;
        int break_code;
    } cases[] = {
        {{}, 100256, keypad_bit | '0', {{'0', 82}}, 82 + 0x80},
        {{100304}, 100256, keypad_bit | '0', {{0, 0x52}}, 82 + 0x80}, // Shift reverses Num Lock
        {{}, 100266, keypad_bit | '.', {{'.', 83}}, 83 + 0x80},
        {{}, 100271, keypad_bit | 13, {{13, 28}}, 28 + 0x80},
        {{100308}, 100267, keypad_bit | '/', {{0, 0xA4}}, 53 + 0x80},
        {{100306}, 100268, keypad_bit | '*', {{0, 0x96}}, 55 + 0x80},
        {{}, 200000, keypad_bit | 0x5200, {{0, 0x52}}, 82 + 0x80},
        {{}, 200005, keypad_bit | 0x4C00, {{0, 0x4C}}, 76 + 0x80},
        {{100304}, 200001, keypad_bit | 0x4F00, {{'1', 79}}, 79 + 0x80},
        {{}, 200010, keypad_bit | 0x5300, {{0, 0x53}}, 83 + 0x80},
    };
    for (const auto &c : cases) {
        for (uint32_t m : c.held) keydown(m);
        ring();
        bios();
        keydown(c.code);
        keyup(c.code);
        EXPECT_EQ(bios(), c.want) << c.code;
        // Only the low half is negated and the keypad bit is put back unchanged. For keypad Enter
        // the low half 13 becomes 0xFFFFFFF3 with bit 32 still set; negating the whole 64-bit
        // value would alter the upper half too.
        const int64_t release = (c.hit & ~int64_t(0xFFFFFFFF)) | int64_t(uint32_t(-int32_t(c.hit)));
        EXPECT_EQ(raw_ring(), (std::vector<int64_t>{c.hit, release})) << c.code;
        // Held modifiers put their own make codes in the queue as well, so only the last entry is
        // compared.
        EXPECT_EQ(port().back(), c.break_code) << c.code;
        for (uint32_t m : c.held) keyup(m);
        port60h_clear();
    }
}

// Only the keypad's own codes reach the keypad rows; the codes between the two-byte range and them
// (0x10000 up, whose high byte would also land on those rows) have no BIOS form.
TEST_F(KeyIntake, KeypadRowsAreReachedOnlyByKeypadCodes) {
    struct {
        uint32_t code;
        std::vector<pair> want;
        std::vector<int> port;
    } cases[] = {
        {0x5300, {{0, 0x53}}, {83, 83 + 0x80}},
        {0xFF00, {{0, 0xFF}}, {}}, // a two-byte row without codes: the bare extended code
        {0xFFFF, {{0, 0xFF}}, {}},
        {0x10000, {}, {}},
        {0x100FF, {}, {}},
        {0x10400, {}, {}},
        {0x10F00, {}, {}},
        {0x10FFF, {}, {}},
        {0x11000, {}, {}},
        {100255, {}, {}},
        {100256, {{'0', 82}}, {82, 82 + 0x80}},
        {100271, {{13, 28}}, {28, 28 + 0x80}},
        {100272, {}, {}},
        {199999, {}, {}},
        {200000, {{0, 0x52}}, {82, 82 + 0x80}},
        {200010, {{0, 0x53}}, {83, 83 + 0x80}},
    };
    for (const auto &c : cases) {
        tap(c.code);
        EXPECT_EQ(bios(), c.want) << std::hex << c.code;
        EXPECT_EQ(port(), c.port) << std::hex << c.code;
        ring();
        // The port comparison is exact and port() leaves the queue as it is, so the codes of this
        // row must go before the next one.
        port60h_clear();
    }
}

TEST_F(KeyIntake, MainKeysAnswerForTheirKeypadTwins) {
    struct {
        uint32_t held, asked;
        int32_t want;
    } cases[] = {
        {100271, 13, 1},     {100268, '*', 1},    {100270, '+', 1},    {100269, '-', 1},
        {100266, '.', 1},    {100267, '/', 1},    {100256, '0', 1},    {100265, '9', 1},
        {200000, 0x5200, 1}, {200001, 0x4F00, 1}, {200005, 0x4C00, 1}, {200007, 0x4700, 1},
        {200010, 0x5300, 1}, {100271, 10, 0},     {100256, '1', 0},    {200000, 0x5300, 0},
        {100269, 0x4A00, 0}, // keypad - has no two-byte twin
        {13, 100271, 0},     // the twin does not answer for the main key
    };
    for (const auto &c : cases) {
        // Goes to the held list directly, so only the lookup in keyheld is exercised and no buffer
        // is filled.
        keyheld_add(c.held);
        EXPECT_EQ(keyheld(c.asked), c.want) << c.held << " asked as " << c.asked;
        keyheld_remove(c.held);
    }
}

// 200012 is a pseudo-key on the held list that stands for insert mode, mirrored in bit 0x80 of
// 0x417. The same bit of 0x418 follows the physical key, so it drops on release while the mode
// stays on.
TEST_F(KeyIntake, InsertTogglesInsertModeOnlyWhenFreshAndUnmodified) {
    keydown(0x5200);
    EXPECT_EQ(keyheld(200012), 1);
    EXPECT_EQ(cmem[0x417] & 0x80, 0x80);
    EXPECT_EQ(cmem[0x418] & 0x80, 0x80) << "the Insert key itself is down";
    keydown(0x5200); // repeat while held
    EXPECT_EQ(keyheld(200012), 1);
    keyup(0x5200);
    EXPECT_EQ(cmem[0x418] & 0x80, 0);
    tap(0x5200);
    EXPECT_EQ(keyheld(200012), 0);
    EXPECT_EQ(cmem[0x417] & 0x80, 0);
    keydown(100304);
    tap(0x5200);
    EXPECT_EQ(keyheld(200012), 0) << "Shift+Insert is a different key";
    // The four are the first press, its repeat, the tap and the one with Shift. Only the first and
    // the third changed the mode.
    EXPECT_EQ(bios().size(), 4u) << "every Insert press still types";
}

TEST_F(KeyIntake, ScrollLockPressTogglesItsPseudoKey) {
    tap(100302);
    EXPECT_EQ(keyheld(200011), 1);
    EXPECT_EQ(cmem[0x417] & 0x10, 0x10);
    keydown(100302);
    // The pseudo-key must stay off here, since a repeat that toggled would turn it on again. It
    // adds no second 0x46 to the port queue either.
    keydown(100302); // repeat
    EXPECT_EQ(keyheld(200011), 0);
    EXPECT_EQ(cmem[0x418] & 0x10, 0x10);
    keyup(100302);
    EXPECT_EQ(cmem[0x417] & 0x10, 0);
    EXPECT_EQ(port(), (std::vector<int>{0x46, 0xC6, 0x46, 0xC6}));
}

// Mode 0 is windowed, 1 stretched and 2 square pixels. An allowed mode of 0 permits both
// full-screen modes, while 1 or 2 permits that one alone; allowed smoothing is 1 for smooth only,
// -1 for sharp only and 0 for both. Steps that are not permitted are skipped: from (1, 1) with
// smooth only, the next is (2, 1), not (2, 0).
TEST(FullScreenCycle, StepsThroughWhatIsAllowed) {
    struct {
        int32_t mode, smooth, allowedmode, allowedsmooth;
        fullscreen_setting want;
    } cases[] = {
        // Unrestricted: windowed, stretched, stretched smooth, square, square smooth, windowed.
        {0, 0, 0, 0, {1, 0}},
        {1, 0, 0, 0, {1, 1}},
        {1, 1, 0, 0, {2, 0}},
        {2, 0, 0, 0, {2, 1}},
        {2, 1, 0, 0, {0, 0}},
        // Stretched only.
        {0, 0, 1, 0, {1, 0}},
        {1, 1, 1, 0, {0, 0}},
        // Square pixels only.
        {0, 0, 2, 0, {2, 0}},
        {2, 0, 2, 0, {2, 1}},
        {2, 1, 2, 0, {0, 0}},
        // Smooth only, sharp only.
        {0, 0, 0, 1, {1, 1}},
        {1, 1, 0, 1, {2, 1}},
        {2, 1, 0, 1, {0, 0}},
        {0, 0, 0, -1, {1, 0}},
        {1, 0, 0, -1, {2, 0}},
        {2, 0, 0, -1, {0, 0}},
        // Both.
        {0, 0, 2, 1, {2, 1}},
        {2, 1, 2, 1, {0, 0}},
        {0, 0, 1, -1, {1, 0}},
        {1, 0, 1, -1, {0, 0}},
        // A mode outside the cycle starts from windowed.
        {7, 0, 0, 0, {1, 0}},
    };
    for (const auto &c : cases) {
        const fullscreen_setting got =
            fullscreen_cycle_next(c.mode, c.smooth, c.allowedmode, c.allowedsmooth);
        EXPECT_EQ(got.mode, c.want.mode)
            << c.mode << c.smooth << " allowed " << c.allowedmode << c.allowedsmooth;
        EXPECT_EQ(got.smooth, c.want.smooth)
            << c.mode << c.smooth << " allowed " << c.allowedmode << c.allowedsmooth;
    }
}

TEST_F(KeyIntake, AltEnterCyclesFullScreenAndGoesNoFurther) {
    keydown(100307);
    ring();
    const fullscreen_setting want[] = {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {0, 0}};
    for (const fullscreen_setting &w : want) {
        force_display_update = 0;
        const int32_t smooth_before = fullscreen_smooth.load();
        const uint32_t settings_before = presentation_settings_generation.load();
        tap(13);
        // Only a change of mode is a request; smoothing alone is read at the next draw, which its
        // change asks for.
        EXPECT_EQ(full_screen_set.load(), w.mode != full_screen.load() ? w.mode : -1);
        EXPECT_EQ(fullscreen_smooth.load(), w.smooth);
        EXPECT_EQ(presentation_settings_generation.load() != settings_before, w.smooth != smooth_before);
        EXPECT_EQ(force_display_update.load(), 1);
        // The window thread takes each request before the next press.
        if (full_screen_set.load() != -1) full_screen = full_screen_set.exchange(-1);
    }
    EXPECT_TRUE(bios().empty());
    EXPECT_EQ(ring(), std::vector<int64_t>(5, -13)) << "only the releases";
}

TEST_F(KeyIntake, AltEnterIsAnOrdinaryEnterWhenFullScreenIsNotAllowed) {
    // -1 rules out full screen altogether, so the press is not taken as a command and reaches the
    // ring.
    fullscreen_allowedmode = -1;
    keydown(100308);
    tap(13);
    EXPECT_EQ(full_screen_set.load(), -1);
    EXPECT_EQ(force_display_update.load(), 0);
    EXPECT_TRUE(bios().empty()) << "Alt+Enter has no BIOS code";
    EXPECT_EQ(ring(), (std::vector<int64_t>{100308, 13, -13}));
}

// A press without focus is ignored, but a release is honoured if the key is held, so a key let go
// after the focus has moved does not stay down. F1 was never recorded as held, so its release
// leaves no entry.
TEST_F(KeyIntake, SpecialKeysInTheBackgroundOnlyLetGoOfHeldKeys) {
    key_special_with_focus(GLUT_KEY_F1, 1, false);
    EXPECT_EQ(keyheld(0x3B00), 0);
    key_special_with_focus(GLUT_KEY_F2, 1, true);
    key_special_with_focus(GLUT_KEY_F2, 0, false);
    key_special_with_focus(GLUT_KEY_F1, 0, false);
    EXPECT_EQ(ring(), (std::vector<int64_t>{0x3C00, -0x3C00}));
}

// A result of 0 means that the key has no code here. The callback must drop it rather than pass it
// on, because keydown(0) would record a press of 200013.
TEST_F(KeyIntake, SpecialKeyValues) {
    const std::pair<int, uint32_t> cases[] = {
        {GLUT_KEY_F1, 0x3B00},
        {GLUT_KEY_F10, 0x4400},
        {GLUT_KEY_F11, 0x8500},
        {GLUT_KEY_F12, 0x8600},
        {GLUT_KEY_LEFT, 0x4B00},
        {GLUT_KEY_UP, 0x4800},
        {GLUT_KEY_RIGHT, 0x4D00},
        {GLUT_KEY_DOWN, 0x5000},
        {GLUT_KEY_PAGE_UP, 0x4900},
        {GLUT_KEY_PAGE_DOWN, 0x5100},
        {GLUT_KEY_HOME, 0x4700},
        {GLUT_KEY_END, 0x4F00},
        {GLUT_KEY_INSERT, 0x5200},
        {GLUT_KEY_DELETE, 0x5300},
        {GLUT_KEY_SHIFT_L, 100304},
        {GLUT_KEY_SHIFT_R, 100303},
        {GLUT_KEY_CTRL_L, 100306},
        {GLUT_KEY_CTRL_R, 100305},
        {GLUT_KEY_ALT_L, 100308},
        {GLUT_KEY_ALT_R, 100307},
        {GLUT_KEY_NUM_LOCK, 0},
        {GLUT_KEY_BEGIN, 0},
        {0, 0},
        {13, 0},
        {-1, 0},
    };
    for (const auto &[key, code] : cases) EXPECT_EQ(key_code_for_special(key), code) << key;
    key_special_with_focus(GLUT_KEY_BEGIN, 1, true);
    EXPECT_EQ(keyheld_count(), 0);
    EXPECT_EQ(sleep_break.load(), 0) << "an ignored key is no press";
}

// Characters found in code page 437 become their position there, such as 0xE9 to 130. Full-width
// forms from 0xFF01 to 0xFF5E lose 0xFEE0, so 0xFF21 becomes 0x41, 'A'. What has no such form,
// like 0xFF5F just past that range, gets 0x40000000 added.
TEST_F(KeyIntake, UnicodeCharactersBecomeCodes) {
    const std::pair<uint32_t, uint32_t> cases[] = {
        {'a', 'a'},
        {0x7F, 0x7F},
        {0x263A, 1},
        {0xE9, 130},
        {0x2302, 127},
        {0xFF21, 'A'},
        {0xFF01, 0x21},
        {0xFF5E, 0x7E},
        {0xFF5F, 0x40000000 + 0xFF5F},
        {0x3000, 32},
        {0x4E00, 0x40000000 + 0x4E00},
    };
    for (const auto &[cp, code] : cases) EXPECT_EQ(key_code_for_unicode(cp), code) << cp;
    keydown_unicode(0xE9);
    keyup_unicode(0xE9);
    EXPECT_EQ(ring(), (std::vector<int64_t>{130, -130}));
}

// The ring marks a release by a negative sign, which 0 cannot carry; 200013 can.
TEST_F(KeyIntake, CodeZeroIsReportedAs200013) {
    keydown(0);
    EXPECT_EQ(keyheld(200013), 1);
    keyup(0);
    EXPECT_EQ(keyheld_count(), 0);
    EXPECT_EQ(ring(), (std::vector<int64_t>{200013, -200013}));
}

TEST_F(KeyIntake, ScanCodeQueueSkipsRepeatsAndKeepsTheNewest256) {
    for (int i = 0; i < 5; i++) keydown('a'); // key repeat: one make code
    EXPECT_EQ(port(), (std::vector<int>{30}));
    port60h_clear();
    // The codes alternate so that no two neighbours are equal and none is skipped as a repeat. Of
    // 300, the oldest 44 are dropped, and the last one (i = 299, odd) is a 1 at index 255.
    for (int i = 0; i < 300; i++) scancodedown(i % 2 ? 1 : 2);
    ASSERT_EQ(port60h_events.load(), 256);
    EXPECT_EQ(port60h_event[255], 1);
}

TEST_F(KeyIntake, CustomEvents) {
    int32_t stage = 1;
    EXPECT_EQ(zorvik_os_event_windows(nullptr, 0x100, 65, 0, &stage), 0);
    EXPECT_EQ(stage, 1);

    // For event type 2 the second argument is the key code, and the third is 1 for a press and -1
    // for a release. Only the closing code 100318 and the pausing code 100019 are accepted below.
    EXPECT_EQ(zorvik_custom_event(2, 100318, 1, 0, 0, 0, 0, 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(close_program.load(), 1);
    EXPECT_EQ(zorvik_custom_event(2, 100318, -1, 0, 0, 0, 0, 0, 0, nullptr, nullptr), 0);
    close_program = 0;
    EXPECT_EQ(zorvik_custom_event(2, 100019, 1, 0, 0, 0, 0, 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(suspend_program.load() & 1, 1);
    EXPECT_EQ(zorvik_custom_event(2, 100019, -1, 0, 0, 0, 0, 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(keyheld_count(), 0);

    EXPECT_EQ(zorvik_custom_event(1, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(exit_value.load(), 1);

    struct {
        int32_t type;
        int64_t a, b;
    } refused[] = {{2, 'a', 1}, {2, 0, 1}, {2, 100302, 1}, {3, 5, 5},
                   {4, 0, 0},   {0, 0, 0}, {99, 1, 1},     {-1, 0, 0}};
    // Refusal has to come before the key is recorded, which the empty held list afterwards
    // confirms. 'a' and 100302 are refused although keydown itself takes them.
    for (const auto &r : refused)
        EXPECT_EQ(zorvik_custom_event(r.type, r.a, r.b, 0, 0, 0, 0, 0, 0, nullptr, nullptr), -1) << r.type;
    EXPECT_EQ(keyheld_count(), 0);
}

TEST_F(KeyIntake, KeyStormKeepsBoundedBuffers) {
    const int32_t capacity_before = keyheld_size; // it never shrinks: earlier tests may have grown it
    for (int i = 0; i < 10000; i++) keydown(uint32_t('a' + i % 26));
    EXPECT_EQ(keyheld_count(), 26);
    EXPECT_LE(keyheld_size, std::max(capacity_before, 26)) << "the list grows only for distinct codes";
    EXPECT_EQ(ring().size(), 8191u);
    EXPECT_EQ(bios().size(), 15u);
    // All the letters stay held, yet the queue fills up: a make code is skipped as a repeat only
    // when the same key comes twice running, and here the letters take turns.
    EXPECT_EQ(port60h_events.load(), 256);
    for (int i = 0; i < 26; i++) keyup(uint32_t('a' + i));
    EXPECT_EQ(keyheld_count(), 0);
}

TEST_F(KeyIntake, StartupStateLeavesNothingToRead) {
    tap('a');
    keyboard_startup_state();
    EXPECT_TRUE(bios().empty());
    EXPECT_TRUE(ring().empty());
    // Equal head and tail offsets mean an empty buffer. 0x1E counts from 0x400, so both point at
    // the first slot, 0x41E.
    EXPECT_EQ(cmem[0x41A], 0x1E);
    EXPECT_EQ(cmem[0x41C], 0x1E);
    EXPECT_EQ(cmem[0x496] & 0x10, 0x10);
}

} // namespace
