// Integer division by zero: x86-64 traps it on the thread that divided. Floating-point division never
// gets here: its exceptions are masked.
//
// Showing the box and ending the process allocate and lock, neither of which is safe where the trap
// arrives (a signal handler). So the platform layer's trap only wakes the reporter thread and holds the
// faulting thread for good: returning would run the division again, forever. The reporter raises error
// 11, which shows "Division by zero" and ends the process with code 0. The end goes through the window
// thread, unless that is the thread the trap holds: then it can run nothing, and the process ends from
// the reporter.
#include "libzv/src/errors/statement_events.h"

#include "libzv/platform/platform.h"
#include "libzv/program_end.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/src/threads/glut-main-thread.h"

#include <mutex>
#include <thread>

namespace {

[[noreturn]] void report_division_by_zero() {
    if (libzv_is_window_thread(platform_division_by_zero_wait())) libzv_window_thread_held();
    error(11);
    libzv_end_process(0); // error 11 always ends the process; this only makes sure
}

} // namespace

void division_by_zero_install() {
    // The trap first: a signal that comes before the reporter waits is then kept for it, not fatal.
    platform_division_by_zero_trap();
    static std::once_flag reporter;
    std::call_once(reporter, [] { std::thread(report_division_by_zero).detach(); });
}
