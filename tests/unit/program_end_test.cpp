// The program's end without a window: _EXIT and close requests, and END's prompt and key wait on the
// start-up text screen (END runs on a thread of its own there, which stays parked afterwards).
#include "flag_reset.h"
#include "libzv/keyboard/key_codes.h"
#include "libzv/keyboard/key_intake.h"
#include "libzv/program_end.h"
#include "libzv/src/threads/glut-main-thread.h"
#include "tests/support/runtime_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

struct ProgramEnd : RuntimeScreen {
    void SetUp() override {
        RuntimeScreen::SetUp();
        reset_runtime_flags();
        if (!cmem) cmem_init();
        key_intake_reset_for_tests();
        exit_value = 0;
        exit_blocked = 0;
        dont_call_sub_gl = 0;
    }
    void TearDown() override {
        key_intake_reset_for_tests();
        exit_value = 0;
        exit_blocked = 0;
        dont_call_sub_gl = 0;
        reset_runtime_flags();
        RuntimeScreen::TearDown();
    }
    static void tap(uint32_t code) {
        keydown(code);
        keyup(code);
    }
    // The characters of a row (1-based) of the text destination.
    static std::string text_row(int32_t row) {
        std::string s;
        for (int32_t x = 0; x < write_page->width; x++)
            s += char(write_page->pixels[(int64_t(row - 1) * write_page->width + x) * 2]);
        return s;
    }
    // autodisplay is polled by its readers, so nobody is woken when it changes: poll it here too.
    static void wait_for_autodisplay() {
        while (!autodisplay.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    static void wait_for_bits(std::atomic<int32_t> &flag, int32_t bits) {
        flags_wait_until([&] { return (flag.load() & bits) == bits; });
    }
};

TEST_F(ProgramEnd, ExitBlocksCloseRequestsAndHandsThemOver) {
    EXPECT_EQ(func__exit(), 0);
    EXPECT_EQ(exit_blocked.load(), 1);
    keydown(key_left_alt);
    tap(key_f4); // Alt+F4
    keyup(key_left_alt);
    EXPECT_EQ(close_program.load(), 0);
    EXPECT_EQ(func__exit(), 1);
    EXPECT_EQ(func__exit(), 0); // handed over once
    tap(key_break);
    keydown(key_left_alt);
    tap(key_f4);
    keyup(key_left_alt);
    EXPECT_EQ(func__exit(), 3);
    EXPECT_EQ(close_program.load(), 0);
}

TEST_F(ProgramEnd, WithoutExitACloseRequestEndsTheProgram) {
    tap(key_break);
    EXPECT_EQ(close_program.load(), 1);
    EXPECT_EQ(exit_value.load(), 0);
}

TEST_F(ProgramEnd, EndPromptsOnTheLastRowAndWaitsForAKey) {
    ASSERT_EQ(screen_hide.load(), 0);
    ASSERT_EQ(write_page->height, 25);
    exit_blocked = 1;
    autodisplay = 0;
    tap('a'); // typed before the prompt: does not answer it
    std::thread(sub_end).detach();
    // The buffer is drained before autodisplay comes back on; only then does a key count.
    wait_for_autodisplay();
    EXPECT_EQ(dont_call_sub_gl.load(), 1);
    EXPECT_EQ(exit_blocked.load(), 0);
    EXPECT_EQ(close_program.load(), 0);
    tap('b');
    wait_for_bits(exit_ok, 1);
    EXPECT_EQ(close_program.load(), 1);
    EXPECT_EQ(text_row(25), "Press any key to continue" + std::string(55, ' '));
    EXPECT_EQ(write_page->print_top_row, 25);
    EXPECT_EQ(write_page->print_bottom_row, 25);
    uint8_t c = 0, s = 0;
    EXPECT_FALSE(bios_keyboard_buffer_take(&c, &s)); // 'b' was read by the wait
}

TEST_F(ProgramEnd, StoppingRuntimeEndsTheKeyWait) {
    autodisplay = 0;
    std::thread(sub_end).detach();
    wait_for_autodisplay();
    set_and_notify(stop_program, 1);
    wait_for_bits(exit_ok, 1);
    EXPECT_EQ(close_program.load(), 0); // parked by the stop, not by a key
}

} // namespace
