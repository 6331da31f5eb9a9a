// Integer division by zero arrives as SIGFPE on the thread that divided. The handler may only do what is
// async-signal-safe: it notes the first thread, posts a semaphore for the reporter and, where the
// division faulted, holds the thread in pause(), as returning would run the division again. A signal
// that was only sent (kill, tgkill) faulted nothing: its thread returns from the handler and goes on,
// so it cannot be held while it holds a lock the report needs (the allocator's, Xlib's), and the
// reporter, when it is the one the signal was sent to, goes back to its wait and finds it posted.
#include "division_trap.h"
#include "../platform.h"

#include <atomic>
#include <csignal>
#include <mutex>
#include <semaphore.h>
#include <unistd.h>

namespace {

sem_t division_seen;
std::once_flag division_seen_made;
std::atomic<std::thread::id> trapped_thread{}; // the first thread that trapped; written once, in the handler
std::atomic<std::thread::id> held_thread{};    // the first thread held where it faulted
static_assert(std::atomic<std::thread::id>::is_always_lock_free, "the handler needs lock-free thread ids");

void make_division_seen() {
    std::call_once(division_seen_made, [] { sem_init(&division_seen, 0, 0); });
}

void division_trapped(int, siginfo_t *info, void *) {
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id none{};
    if (trapped_thread.compare_exchange_strong(none, self)) sem_post(&division_seen);
    if (info->si_code <= 0) return; // sent, not faulted: nothing would run the division again
    none = std::thread::id{};
    held_thread.compare_exchange_strong(none, self);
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
    while (sem_wait(&division_seen) != 0) {
    }
    return trapped_thread.load();
}

bool division_trap_holds(std::thread::id thread) {
    return thread != std::thread::id() && thread == held_thread.load();
}
