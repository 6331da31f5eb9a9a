/*
 * Tests the handshake that lets a program thread hold off the display loop. In lock_display 0
 * means idle, 1 a pending request and 2 a granted one; display_lock_acquire waits for the grant,
 * which comes from display() or from the shutdown, and its result goes to display_lock_release.
 * Flags are global, so the fixture resets them around each test.
 */
#include "flag_reset.h"
#include "libzv/display_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct DisplayLock : ::testing::Test {
    void SetUp() override { reset_runtime_flags(); }
    void TearDown() override { reset_runtime_flags(); }
};

TEST_F(DisplayLock, NothingIsAskedDuringStartUpOrWithoutAutomaticDisplay) {
    struct {
        int32_t required, autodisplay_value;
    } cases[] = {{0, 1}, {1, 0}, {0, 0}};
    for (auto &c : cases) {
        lock_display_required = c.required;
        autodisplay = c.autodisplay_value;
        EXPECT_FALSE(display_lock_acquire()); // no display loop runs: a wait would never end
        EXPECT_EQ(lock_display.load(), 0);
    }
}

TEST_F(DisplayLock, DisplayStepGrantsTheRequestAndHoldsOffUntilRelease) {
    lock_display_required = 1;
    std::atomic<bool> quit{false};
    std::thread display_loop([&] {
        while (!quit) {
            display();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The repeated rounds let requests meet the loop at different points of its one-millisecond
    // cycle.
    for (int round = 0; round < 50; round++) {
        bool taken = display_lock_acquire();
        ASSERT_TRUE(taken);
        EXPECT_EQ(lock_display.load(), 2);
        display(); // a display step while the change is in progress changes nothing
        EXPECT_EQ(lock_display.load(), 2);
        display_lock_release(taken);
        EXPECT_EQ(lock_display.load(), 0);
    }
    // Must come before the join, as the loop has no other exit.
    quit = true;
    display_loop.join();
}

TEST_F(DisplayLock, WaitEndsWhenTheRuntimeStopsWithoutAnotherDisplayStep) {
    lock_display_required = 1;
    std::thread stopper([] {
        // What the shutdown does once the display loop has left its cycle.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        set_and_notify(stop_program, 1);
        // The exchange grants a pending request (1 becomes 2); with any other value it changes
        // nothing and nobody is notified here.
        int32_t requested = 1;
        if (lock_display.compare_exchange_strong(requested, 2)) flags_notify_all();
    });
    bool taken = display_lock_acquire();
    EXPECT_TRUE(taken);
    display_lock_release(taken);
    stopper.join();
}

} // namespace
