// Integer division by zero: x86-64 traps it (SIGFPE) on the thread that divided. Floating-point
// division never gets here: its exceptions are masked.
//
// Showing the box and ending the process allocate, lock and fork, none of which is safe inside a signal
// handler. So the handler only wakes a reporter thread (sem_post is async-signal-safe) and holds the
// faulting thread in pause() for good: returning would run the division again, forever. The reporter
// raises error 11, which shows "Division by zero" and ends the process with code 0.
#include "statement_events.h"

#include "../program_end.h"
#include "error_handle.h"

#include <csignal>
#include <mutex>
#include <semaphore.h>
#include <thread>
#include <unistd.h>

namespace {

sem_t division_by_zero_seen;

[[noreturn]] void report_division_by_zero() {
    while (sem_wait(&division_by_zero_seen) != 0) {
    }
    error(11);
    libzv_end_process(0); // error 11 always ends the process; this only makes sure
}

} // namespace

void division_by_zero_handler(int) {
    sem_post(&division_by_zero_seen);
    for (;;) pause();
}

void division_by_zero_install() {
    static std::once_flag reporter;
    std::call_once(reporter, [] {
        sem_init(&division_by_zero_seen, 0, 0);
        std::thread(report_division_by_zero).detach();
    });
    struct sigaction action {};
    action.sa_handler = division_by_zero_handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);
}
