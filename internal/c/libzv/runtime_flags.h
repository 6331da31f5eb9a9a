// Flags the runtime's threads share. Each is one atomic word with one writer per transition; the note
// beside each says who writes and who reads it. Waiters block in flags_wait_until, so every writer below
// that someone waits for calls flags_notify_all after storing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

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
// The program thread's word that it changes no image for a while (it waits for a key with nothing else
// to do): odd during such a quiet spell, moved on at each start and end, so the frame builder can tell
// that the spell in which it last read the screen page still lasts and the page is as it was then. Only
// the program thread writes.
extern std::atomic<uint64_t> program_quiet_spell;
inline void program_quiet_begin() {
    if ((program_quiet_spell.load(std::memory_order_relaxed) & 1) == 0) program_quiet_spell.fetch_add(1);
}
inline void program_quiet_end() {
    if ((program_quiet_spell.load(std::memory_order_relaxed) & 1) != 0) program_quiet_spell.fetch_add(1);
}

// Waiting for the flags goes through one mutex and condition variable rather than std::atomic::wait:
// GCC 12's libstdc++ can lose that wait's wake-up where the system has no futex (mingw-w64, where the
// shutdown's wait for the threads to finish once hung for good).
// Both are never destroyed: threads stay parked in a wait while the process exits, and destroying a
// condition variable with waiters blocks.
std::mutex &flags_mutex();
std::condition_variable &flags_changed();

// Wakes every thread in flags_wait_until, after the flag it waits for was stored. Taking the mutex
// first means a waiter that has just found the old value is already waiting when the wake-up comes.
inline void flags_notify_all() {
    { std::lock_guard<std::mutex> hold(flags_mutex()); }
    flags_changed().notify_all();
}

// Blocks until done() holds; done reads the flags.
template <typename Done> void flags_wait_until(Done done) {
    std::unique_lock<std::mutex> hold(flags_mutex());
    flags_changed().wait(hold, done);
}

// Stores v and wakes every thread waiting for a flag.
template <typename T, typename V> void set_and_notify(std::atomic<T> &flag, V v) {
    flag.store(T(v), std::memory_order_release);
    flags_notify_all();
}

// Blocks until flag != 0.
template <typename T> void wait_until_set(const std::atomic<T> &flag) {
    flags_wait_until([&] { return flag.load(std::memory_order_acquire) != 0; });
}
