// The window thread's wait between redraw requests: it ends early when a message arrives for the
// thread's windows, or when another thread wakes it (a request queued for the window thread).
#include "../platform.h"

#include <windows.h>

namespace {

// Auto-reset: one wake-up ends one wait. Made once, on first use from any thread; never closed.
HANDLE wake_event() {
    static const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return event;
}

} // namespace

bool platform_window_wait(int64_t ms) {
    HANDLE event = wake_event();
    const DWORD timeout = ms > 0 ? DWORD(ms) : 0;
    if (!event) {
        Sleep(timeout);
        return false;
    }
    return MsgWaitForMultipleObjects(1, &event, FALSE, timeout, QS_ALLINPUT) != WAIT_TIMEOUT;
}

void platform_window_wake() {
    if (HANDLE event = wake_event()) SetEvent(event);
}

bool platform_window_take_geometry_change() {
    // Nothing here watches the window's frame: it may always have changed.
    return true;
}
