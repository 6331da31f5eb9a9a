// Flags the runtime's threads share. Each is one atomic word with one writer per transition; the note
// beside each says who writes and who reads it. Waiters block on the word (std::atomic::wait), so every
// writer below that someone waits for notifies after storing.
#pragma once

#include <atomic>
#include <cstdint>

// 0 during start-up, 1 once the runtime's threads run. Start-up writes; screen changes read.
extern std::atomic<int32_t> lock_display_required;
// 0 free, 1 a screen change asks the display loop to hold off, 2 the display loop agreed.
// The program thread writes 1 and 0, display() writes 2.
extern std::atomic<int32_t> lock_display;
// 1 the display loop renders frames, 0 only explicit requests do, -1 a synchronous request is pending.
// Program operations and the end path write; the display loop reads.
extern std::atomic<int32_t> autodisplay;
// Display steps taken. The display loop writes; program operations read.
extern std::atomic<int64_t> frame;
// Emulated vertical retrace. The display loop writes; program operations read.
extern std::atomic<int32_t> vertical_retrace_happened;
extern std::atomic<int32_t> vertical_retrace_in_progress;
// The program has ended or the user asked to end it. The end path and key intake write; the display loop
// reads.
extern std::atomic<uint8_t> close_program;
// Close requests recorded while the program blocks closing (bit 0 Alt+F4, bit 1 Break). Key intake
// writes, the program reads and clears; the display loop reads.
extern std::atomic<int32_t> exit_value;
// 1 once the program handles closing itself. The program writes; key intake and the display loop read.
extern std::atomic<int32_t> exit_blocked;
// The runtime is stopping. The shutdown writes (and notifies); the program and timer threads wait on it.
extern std::atomic<uint8_t> stop_program;
// Bit 0: the program thread has parked; bit 1: the timer thread has ended. Those threads write (and
// notify); the shutdown waits for 3.
extern std::atomic<int32_t> exit_ok;
// The process exit code the shutdown uses.
extern std::atomic<int32_t> exit_code;
// Something wants the program thread's attention at its next statement boundary. Any thread sets it;
// the program thread reads and clears it.
extern std::atomic<int32_t> zvevent;
// Set once the program is ending, so no GL rendering hook runs any more. Program thread writes.
extern std::atomic<int32_t> dont_call_sub_gl;
// Nonzero while the GL rendering hook runs; nothing in this runtime runs one.
extern std::atomic<int32_t> sub_gl_called;

// Stores v and wakes every thread waiting on the word.
template <typename T, typename V> void set_and_notify(std::atomic<T> &flag, V v) {
    flag.store(T(v), std::memory_order_release);
    flag.notify_all();
}

// Blocks until flag != 0.
template <typename T> void wait_until_set(const std::atomic<T> &flag) {
    for (T v = flag.load(std::memory_order_acquire); v == 0; v = flag.load(std::memory_order_acquire))
        flag.wait(v, std::memory_order_acquire);
}
