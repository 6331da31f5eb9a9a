// Integer division by zero arrives as a structured exception, EXCEPTION_INT_DIVIDE_BY_ZERO, or
// EXCEPTION_INT_OVERFLOW for INT_MIN / -1, on the thread that divided. A vectored handler sees it first,
// on every thread, whatever frame handlers or unhandled-exception filter other code installs, and with a
// debugger attached too; the C library's SIGFPE mapping would only run from the unhandled-exception filter,
// which anyone may replace. The handler notes the first thread that trapped, wakes the reporter and holds
// the thread where it is; a later trap is held as well.
#include "../platform.h"

#include <atomic>
#include <mutex>
#include <windows.h>

namespace {

HANDLE division_seen = nullptr;
std::once_flag division_seen_made;
std::once_flag handler_added;
std::atomic<std::thread::id> trapped_thread{}; // the first thread that trapped; written once, in the handler

void make_division_seen() {
    std::call_once(division_seen_made,
                   [] { division_seen = CreateSemaphoreA(nullptr, 0, LONG_MAX, nullptr); });
}

LONG CALLBACK division_trapped(EXCEPTION_POINTERS *exception) {
    DWORD code = exception->ExceptionRecord->ExceptionCode;
    if (code != EXCEPTION_INT_DIVIDE_BY_ZERO && code != EXCEPTION_INT_OVERFLOW)
        return EXCEPTION_CONTINUE_SEARCH;
    std::thread::id none{};
    if (trapped_thread.compare_exchange_strong(none, std::this_thread::get_id()))
        ReleaseSemaphore(division_seen, 1, nullptr);
    for (;;) Sleep(INFINITE);
}

} // namespace

void platform_division_by_zero_trap() {
    make_division_seen();
    std::call_once(handler_added, [] { AddVectoredExceptionHandler(1, division_trapped); });
}

std::thread::id platform_division_by_zero_wait() {
    make_division_seen();
    while (WaitForSingleObject(division_seen, INFINITE) != WAIT_OBJECT_0) {
    }
    return trapped_thread.load();
}
