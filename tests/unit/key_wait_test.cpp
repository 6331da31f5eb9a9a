// The program's side of the keyboard: reading keys as strings and key hits, asking what is held,
// emptying the buffers, the Unicode mapping and the key wait.
#include "libzv/keyboard/key_intake.h"
#include "libzv/keyboard/key_wait.h"
#include "libzv/runtime_flags.h"
#include "libzv/src/process/ticks.h"
#include "tests/support/fresh_strings.h"
#include "tests/support/take_error.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Goes by the stored length, not by a terminator, so the zero byte that begins an extended key
// such as F1 survives into the comparison.
std::string text(const zvs *s) {
    return std::string(reinterpret_cast<const char *>(s->chars), size_t(s->length));
}

// The key state and stop_program are global and outlive a test, so both are reset before and after
// each one. Without that, a key left held or unread by one test would change what the next one
// reads.
struct KeyWait : FreshStrings {
    void SetUp() override {
        FreshStrings::SetUp();
        key_intake_reset_for_tests();
        stop_program = 0;
    }
    void TearDown() override {
        key_intake_reset_for_tests();
        stop_program = 0;
        FreshStrings::TearDown();
    }
    static void tap(uint32_t code) {
        keydown(code);
        keyup(code);
    }
    // Copies the characters out, so the result stays usable after the temporary strings are
    // released.
    static std::string inkey() { return text(zvs_inkey()); }
};

TEST_F(KeyWait, InkeyForms) {
    struct {
        std::vector<uint32_t> held;
        uint32_t code;
        std::string want;
    } cases[] = {
        {{}, 'a', "a"},
        {{100306}, 'a', std::string(1, '\1')},     // Ctrl+A
        {{}, 0x3B00, std::string("\0\x3B", 2)},    // F1
        {{}, 0x4400, std::string("\0\x44", 2)},    // F10
        {{100308}, 'a', std::string("\0\x1E", 2)}, // Alt+A
        {{}, 0, std::string(1, '\0')},             // code 0 reads as a zero byte alone
        {{}, 100304, ""},                          // Shift alone types nothing
    };
    for (const auto &c : cases) {
        // The modifiers go down before the tap and come up only after both reads, so the key
        // arrives while they are held. The second, empty read shows that one tap leaves a single
        // entry and that neither the modifiers' presses nor the key's release adds text.
        for (uint32_t m : c.held) keydown(m);
        tap(c.code);
        EXPECT_EQ(inkey(), c.want) << c.code;
        EXPECT_EQ(inkey(), "") << c.code;
        for (uint32_t m : c.held) keyup(m);
    }
}

TEST_F(KeyWait, InkeyWrapsAroundTheBufferAndReturnsNothingWhileAnErrorIsPending) {
    std::string typed;
    // Each round is read out in full before the next is typed, so at most ten keys wait at once
    // while thirty pass through. The joined text shows a key that is lost, repeated or out of
    // order.
    for (int round = 0; round < 3; round++) {
        for (char c : std::string("abcdefghij")) tap(uint32_t(c));
        for (int i = 0; i < 10; i++) typed += inkey();
    }
    EXPECT_EQ(typed, "abcdefghijabcdefghijabcdefghij");
    tap('z');
    // The read made under the pending error must come back empty without using up the 'z'.
    // take_error then clears the error, which is what lets the last read get the key.
    error(5);
    EXPECT_EQ(inkey(), "");
    EXPECT_EQ(take_error(), 5);
    EXPECT_EQ(inkey(), "z") << "the key waited";
}

TEST_F(KeyWait, KeyHitGivesPressThenReleaseThenNothing) {
    tap('a');
    EXPECT_EQ(func__keyhit(), 97);
    EXPECT_EQ(func__keyhit(), -97);
    EXPECT_EQ(func__keyhit(), 0);
    tap(100256); // keypad 0: the keypad bit is not reported
    EXPECT_EQ(func__keyhit(), '0');
    EXPECT_EQ(func__keyhit(), -'0');
}

// A keypad key answers to two codes: while 100271 is held, both 13 and 100271 read as down (-1).
// The line feed code, 10, shows that other codes are unaffected.
TEST_F(KeyWait, KeyDownAsksTheHeldList) {
    keydown(100271); // keypad Enter
    EXPECT_EQ(func__keydown(13), -1);
    EXPECT_EQ(func__keydown(100271), -1);
    EXPECT_EQ(func__keydown(10), 0);
    keyup(100271);
    EXPECT_EQ(func__keydown(13), 0);
    // Codes of zero and below raise error 5 besides answering 0. The error is taken in each pass,
    // so that every code has to raise its own.
    for (int32_t bad : {0, -1, -100000}) {
        EXPECT_EQ(func__keydown(bad), 0);
        EXPECT_EQ(take_error(), 5) << bad;
    }
}

// One tap fills three places: the text that inkey reads, the ring that func__keyhit reads and the
// port 60h events. Selectors 1, 2 and 3 empty one of them each, in that order, and an omitted
// argument empties all three. A 0 that is passed explicitly is refused like 4 or -1, and a refusal
// leaves everything in place.
TEST_F(KeyWait, KeyClearEmptiesWhatItIsAskedTo) {
    struct {
        int32_t which, passed;
        bool bios, ring, port; // still holding something afterwards
        int32_t error;
    } cases[] = {
        {0, 0, false, false, false, 0}, {1, 1, false, true, true, 0}, {2, 1, true, false, true, 0},
        {3, 1, true, true, false, 0},   {4, 1, true, true, true, 5},  {0, 1, true, true, true, 5},
        {-1, 1, true, true, true, 5},
    };
    for (const auto &c : cases) {
        tap('k');
        sub__keyclear(c.which, c.passed);
        EXPECT_EQ(take_error(), c.error) << c.which;
        EXPECT_EQ(port60h_events.load() != 0, c.port) << c.which;
        EXPECT_EQ(func__keyhit() != 0, c.ring) << c.which;
        EXPECT_EQ(inkey() == "k", c.bios) << c.which;
        // The checks above take only the press from the ring, so its release would still be there
        // for the next case without this reset.
        key_intake_reset_for_tests();
    }
    tap('k');
    error(7);
    sub__keyclear(0, 0);
    EXPECT_EQ(take_error(), 7);
    EXPECT_EQ(inkey(), "k") << "nothing is cleared while an error is pending";
}

TEST_F(KeyWait, MapUnicode) {
    EXPECT_EQ(func__mapunicode(1), 0x263A);
    EXPECT_EQ(func__mapunicode(65), 65);
    EXPECT_EQ(func__mapunicode(256), 0);
    EXPECT_EQ(take_error(), 5);
    EXPECT_EQ(func__mapunicode(-1), 0);
    EXPECT_EQ(take_error(), 5);

    // The mapping is shared by the whole process and the fixture does not reset it, so the old
    // entry is kept here and put back at the end.
    const int32_t saved = func__mapunicode(200);
    sub__mapunicode(0x20AC, 200);
    EXPECT_EQ(func__mapunicode(200), 0x20AC);
    EXPECT_EQ(key_code_for_unicode(0x20AC), 200u) << "keys follow the mapping";
    struct {
        int32_t code_point, index;
    } bad[] = {{-1, 0}, {65536, 0}, {65, -1}, {65, 256}};
    // Each pair puts one argument just outside its range, 0 to 65535 for the code point or 0 to
    // 255 for the index, and leaves the other ordinary, so each limit is tested by itself.
    for (const auto &b : bad) {
        sub__mapunicode(b.code_point, b.index);
        EXPECT_EQ(take_error(), 5) << b.code_point << " at " << b.index;
    }
    error(9);
    sub__mapunicode(0x41, 200);
    EXPECT_EQ(func__mapunicode(200), 0) << "an error pending reads 0";
    EXPECT_EQ(take_error(), 9);
    EXPECT_EQ(func__mapunicode(200), 0x20AC) << "and changes nothing";
    sub__mapunicode(saved, 200);
}

// Intake on another thread while the program thread reads: every entry arrives once, in order, and a
// key dropped from a full buffer never comes back later.
TEST_F(KeyWait, ReadingWhileKeysArriveKeepsTheirOrder) {
    constexpr uint32_t presses = 20000;
    std::atomic<bool> done{false};
    std::thread window([&] {
        for (uint32_t i = 1; i <= presses; i++) {
            // The codes rise with each press, so the reader can tell from the numbers alone
            // whether an entry is repeated or out of order.
            tap(0x40000000 + i); // the ring only
            tap(uint32_t('a' + i % 26));
        }
        done = true;
    });
    int64_t last_hit = 0, hits = 0;
    int last_char = -1, chars = 0;
    for (;;) {
        // The flag is read before the buffers are drained. Once it is true, the last tap is
        // already in, and the drain that follows finds whatever remains. Reading it after the
        // drain could end the loop with keys that arrived in between still unread.
        const bool finished = done.load();
        for (int32_t k = func__keyhit(); k != 0; k = func__keyhit()) {
            // Skips the letters, whose codes are small, and all releases, which are negative.
            if (k < 0x40000000) continue;
            EXPECT_GT(k, last_hit);
            last_hit = k;
            hits++;
        }
        for (std::string c = inkey(); !c.empty(); c = inkey()) {
            ASSERT_EQ(c.size(), 1u);
            chars++;
            last_char = c[0];
        }
        zvs_cleanup_temps(mark, 0);
        if (finished) break;
    }
    window.join();
    EXPECT_EQ(last_hit, 0x40000000 + int64_t(presses)) << "the newest entry is never lost";
    // A full buffer drops keys, and how often it fills depends on how the two threads are
    // scheduled, so the counts have no exact value to compare with.
    EXPECT_GT(hits, 0);
    EXPECT_GT(chars, 0);
    EXPECT_GE(last_char, 'a');
}

// The wait is a behaviour test over real time, so its bounds are wide.
TEST_F(KeyWait, SleepWithSecondsEndsAfterThemWithoutAKey) {
    const int64_t start = GetTicks();
    sub_sleep(1, 1);
    const int64_t took = GetTicks() - start;
    EXPECT_GE(took, 990);
    EXPECT_LT(took, 5000);
}

TEST_F(KeyWait, SleepWithoutTimeEndsAtTheNextPressWhichStaysReadable) {
    std::atomic<bool> pressed{false};
    std::thread window([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Set before the key goes down, so a wait ended by that key is certain to find it true.
        pressed = true;
        keydown('x');
    });
    sub_sleep(0, 0);
    EXPECT_TRUE(pressed.load());
    window.join();
    // The wait only notices the press: both readers still get it afterwards.
    EXPECT_EQ(inkey(), "x");
    EXPECT_EQ(func__keyhit(), 'x');
}

TEST_F(KeyWait, SleepIgnoresAPressBeforeItAndReleases) {
    keydown(100304); // before the wait: not its key
    std::thread window([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        keyup(100304);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        keydown(100308); // Alt alone ends it
    });
    const int64_t start = GetTicks();
    sub_sleep(5, 1);
    window.join();
    // The wait may last 5 seconds, so an end before 4000 ms shows that the Alt press, due after
    // about 60 ms, cut it short.
    EXPECT_LT(GetTicks() - start, 4000);
    EXPECT_GE(GetTicks() - start, 50);
}

// The wait tells the frame builder that the program changes no image meanwhile: one quiet spell, which
// an event the statement-boundary check handles ends (and a new one begins after it).
TEST_F(KeyWait, SleepIsAQuietSpellThatAnEventEnds) {
    zvevent = 0;
    ASSERT_EQ(program_quiet_spell.load() & 1, 0u);
    std::atomic<uint64_t> first{0}, second{0};
    std::thread window([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        first = program_quiet_spell.load();
        zvevent = 1; // nothing pending: the check only clears it
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        second = program_quiet_spell.load();
        keydown('x');
    });
    sub_sleep(0, 0);
    window.join();
    EXPECT_EQ(first.load() & 1, 1u);
    EXPECT_EQ(second.load() & 1, 1u);
    EXPECT_NE(second.load(), first.load());
    EXPECT_EQ(program_quiet_spell.load() & 1, 0u);
}

// (Stopping is not tried here: the statement-boundary check each poll runs parks the thread for good.)
TEST_F(KeyWait, SleepReturnsAtOnceWhileAnErrorIsPending) {
    error(5);
    // No time is given and no thread presses a key, so a wait that ignored the error would hang
    // here.
    sub_sleep(0, 0);
    EXPECT_EQ(take_error(), 5);
}

TEST_F(KeyWait, SleepWithNegativeSecondsWaitsForAKeyLikeZero) {
    std::atomic<bool> pressed{false};
    std::thread window([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        pressed = true;
        keydown(' ');
    });
    // With -3 taken as no time limit, only the key can end the wait, so the flag must be true on
    // return.
    sub_sleep(-3, 1);
    EXPECT_TRUE(pressed.load());
    window.join();
}

} // namespace
