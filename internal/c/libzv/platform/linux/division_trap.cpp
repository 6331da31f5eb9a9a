// Integer division by zero arrives as SIGFPE on the thread that divided. The handler may only do what is
// async-signal-safe: it posts a semaphore for the reporter and holds the thread in pause().
#include "../platform.h"

#include <csignal>
#include <mutex>
#include <semaphore.h>
#include <unistd.h>

namespace {

sem_t division_seen;
std::once_flag division_seen_made;

void make_division_seen() {
    std::call_once(division_seen_made, [] { sem_init(&division_seen, 0, 0); });
}

void division_trapped(int) {
    sem_post(&division_seen);
    for (;;) pause();
}

} // namespace

void platform_division_by_zero_trap() {
    make_division_seen();
    struct sigaction action {};
    action.sa_handler = division_trapped;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);
}

void platform_division_by_zero_wait() {
    make_division_seen();
    while (sem_wait(&division_seen) != 0) {
    }
}
