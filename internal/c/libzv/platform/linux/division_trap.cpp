// Integer division by zero arrives as SIGFPE on the thread that divided. The handler may only do what is
// async-signal-safe: it notes the thread, posts a semaphore for the reporter and holds the thread in
// pause(). The first trap is the one reported; a later one holds its thread as well, unless nothing
// faulted there (the signal was sent, by kill or tgkill): that thread may go on, the report under way
// ends the process.
//
// The reporter itself may be the thread that traps while it waits (a signal sent to it). It cannot wake
// itself, and it holds nothing there, so the handler jumps back into its wait, which then returns the
// reporter as the trapped thread, and it reports.
#include "division_trap.h"
#include "../platform.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

namespace {

sem_t division_seen;
std::once_flag division_seen_made;
std::atomic<std::thread::id> trapped_thread{};  // the first thread that trapped; written once, in the handler
std::atomic<std::thread::id> reporter_thread{}; // the thread in platform_division_by_zero_wait
std::atomic<bool> reporter_waiting{false};      // it has not been woken yet
sigjmp_buf reporter_wait_point;
static_assert(std::atomic<std::thread::id>::is_always_lock_free, "the handler needs lock-free thread ids");

void make_division_seen() {
    std::call_once(division_seen_made, [] { sem_init(&division_seen, 0, 0); });
}

void division_trapped(int, siginfo_t *info, void *) {
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id none{};
    if (!trapped_thread.compare_exchange_strong(none, self)) {
        if (info->si_code <= 0) return; // sent, not faulted: nothing would run the division again
        for (;;) pause();
    }
    if (self == reporter_thread.load() && reporter_waiting.exchange(false))
        siglongjmp(reporter_wait_point, 1);
    sem_post(&division_seen);
    for (;;) pause();
}

} // namespace

void platform_division_by_zero_trap() {
    make_division_seen();
    struct sigaction action {};
    action.sa_sigaction = division_trapped;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);
}

std::thread::id platform_division_by_zero_wait() {
    make_division_seen();
    platform_name_this_thread("division report");
    reporter_thread.store(std::this_thread::get_id());
    // Saves the signal mask, so that after the jump from the handler SIGFPE is unblocked again.
    if (sigsetjmp(reporter_wait_point, 1) == 0) {
        reporter_waiting.store(true);
        while (sem_wait(&division_seen) != 0) {
        }
        reporter_waiting.store(false);
    }
    return trapped_thread.load();
}

bool division_trap_holds(std::thread::id thread) {
    return thread != std::thread::id() && thread == trapped_thread.load();
}
