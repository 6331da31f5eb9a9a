#include "flag_reset.h"
#include "libzv/timer_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

struct TimerThread : ::testing::Test {
    void SetUp() override {
        reset_runtime_flags();
        if (!ontimer) timers_init();
    }
    void TearDown() override { reset_runtime_flags(); }
};

TEST_F(TimerThread, StartUpSlotIsAllocatedButNeverFires) {
    EXPECT_EQ(ontimer[0].allocated, 1);
    EXPECT_EQ(ontimer[0].id, 0);
    EXPECT_EQ(ontimer_nextfree, 1);
    timers_visit(1.0);
    timers_visit(100.0);
    EXPECT_EQ(zvevent.load(), 0);
}

TEST_F(TimerThread, EndsSoonAfterStopAndAcknowledges) {
    std::thread timer(TIMERTHREAD, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(exit_ok.load(), 0);
    set_and_notify(stop_program, 1);
    // Liveness, not speed: the thread must notice the stop and set bit 1 on its own.
    timer.join();
    EXPECT_EQ(exit_ok.load(), 2);
}

// Polls every millisecond until done holds or timeout_ms passed.
bool timer_within(int timeout_ms, const std::function<bool()> &done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A timer armed while the thread sleeps for want of one still fires, and so does a timer whose event
// routine has finished.
TEST_F(TimerThread, TimerArmedLaterFires) {
    on_timer_struct saved = ontimer[0];
    std::thread timer(TIMERTHREAD, nullptr);
    // Give the thread time to find nothing armed; the test holds whether or not it has.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    timers_change([] { ontimer[0] = {1, 7, 1, 0, 0.001, 0}; });
    EXPECT_TRUE(timer_within(10000, [] { return zvevent.load() != 0; }));
    zvevent = 0;
    timers_change([] { ontimer[0].executing = 0; });
    EXPECT_TRUE(timer_within(10000, [] { return zvevent.load() != 0; }));
    set_and_notify(stop_program, 1);
    timer.join();
    EXPECT_EQ(exit_ok.load(), 2);
    EXPECT_EQ(ontimer[0].executing, 1);
    ontimer[0] = saved;
}

TEST_F(TimerThread, DueTimerFiresOnceAndCatchesUp) {
    on_timer_struct saved = ontimer[0];
    ontimer[0] = {1, 7, 1, 0, 0.5, 0};
    struct {
        double now;
        int32_t fires;
        double last_time;
    } steps[] = {
        {10.0, 0, 10.0}, // first visit only records the time
        {10.4, 0, 10.0}, // not yet an interval
        {10.6, 1, 10.5}, // fires; advances by one interval
        {11.2, 0, 10.5}, // still executing: not visited
    };
    for (auto &s : steps) {
        zvevent = 0;
        timers_visit(s.now);
        EXPECT_EQ(zvevent.load(), s.fires) << "at " << s.now;
        EXPECT_DOUBLE_EQ(ontimer[0].last_time, s.last_time) << "at " << s.now;
    }
    ontimer[0].executing = 0;
    timers_visit(13.0); // far behind: jumps to now
    EXPECT_DOUBLE_EQ(ontimer[0].last_time, 13.0);
    ontimer[0] = saved;
}

} // namespace
