// Integer division by zero: x86-64 traps it (SIGFPE) on the thread that divided. Floating-point
// division never gets here: its exceptions are masked.
#include "statement_events.h"

#include "../program_end.h"
#include "error_handle.h"

#include <csignal>

void division_by_zero_handler(int) {
    // Returning would run the faulting division again, forever: error 11 ends the process, and should
    // its box somehow come back, the process ends here all the same.
    error(11);
    libzv_end_process(0);
}

void division_by_zero_install() {
    struct sigaction action {};
    action.sa_handler = division_by_zero_handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);
}
