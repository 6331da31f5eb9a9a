// display_now with automatic display on: it returns only after a display pass that began after the call,
// never after one already under way (which may have read the page before the program finished drawing).
// A pass is held in the middle by holding the image table's lock, where the builder reads the page.
#include "flag_reset.h"
#include "tests/support/runtime_screen.h"

#include "libzv/display/display_frames.h"
#include "libzv/display/display_order.h"
#include "libzv/src/threads/glut-main-thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace {

struct DisplayNow : RuntimeScreen {
    void SetUp() override {
        RuntimeScreen::SetUp();
        reset_runtime_flags();
        display_frames_reset();
        screen_last_valid = 0;
        screen_hide = 0;
        displayorder_screen = 1;
    }
    void TearDown() override {
        display_frames_reset();
        screen_last_valid = 0;
        reset_runtime_flags();
        RuntimeScreen::TearDown();
    }
    // Polls every millisecond until done holds or timeout_ms passed.
    static bool within(int timeout_ms, const std::function<bool()> &done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    static bool a_record_is_building() {
        for (auto &rec : display_frame)
            if (rec.state == FRAME_BUILDING) return true;
        return false;
    }
};

TEST_F(DisplayNow, ReturnsOnlyAfterAPassThatBeganAfterTheCall) {
    display(); // an earlier pass: display_called is 1, as while the display thread runs
    ASSERT_EQ(display_called.load(), 1);

    // Pass A begins and stops where it reads the page.
    std::unique_lock<std::mutex> page_held(img_table_mutex);
    std::thread pass_a([] { display(); });
    ASSERT_TRUE(within(20000, a_record_is_building)) << "pass A never reserved a record";

    std::atomic<bool> later_pass_began{false}, returned{false}, returned_after_later_pass{false};
    std::thread program([&] {
        display_now();
        returned_after_later_pass = later_pass_began.load();
        returned = true;
    });
    ASSERT_TRUE(within(20000, [] { return display_called.load() == 0; })) << "display_now never waited";

    // Pass A ends after the call, though it began before it.
    page_held.unlock();
    pass_a.join();
    // Time for a faulty display_now to return on pass A's end (the right one keeps waiting).
    within(300, [&] { return returned.load(); });

    // The display thread goes on with passes that begin after the call.
    later_pass_began = true;
    std::thread display_loop([&] {
        while (!returned) {
            display();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    program.join();
    display_loop.join();
    EXPECT_TRUE(returned_after_later_pass) << "display_now returned after a pass that began before the call";
}

TEST_F(DisplayNow, WithAutomaticDisplayOffRunsThePassItself) {
    autodisplay = 0;
    display_called = 0;
    const int64_t order = last_hardware_display_frame_order.load();
    display_now();
    EXPECT_EQ(display_called.load(), 1);
    EXPECT_GT(last_hardware_display_frame_order.load(), order);
}

TEST_F(DisplayNow, TheWaitEndsWhenTheRuntimeStops) {
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        set_and_notify(stop_program, 1);
    });
    display_now(); // no display thread runs: only the stop ends the wait
    stopper.join();
    EXPECT_EQ(stop_program.load(), 1);
}

} // namespace
