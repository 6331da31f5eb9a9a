// The window layer's hooks.
#include "custom_events.h"

#include "../display/window_state.h"
#include "../runtime_flags.h"
#include "../src/logging/logging.h"
#include "key_codes.h"
#include "key_intake.h"

// Routes each window-layer report by type; a case that cannot use its arguments breaks out and
// shares the trace line and -1 of unknown types.
int32_t zorvik_custom_event(int32_t type, int64_t a, int64_t b, int64_t, int64_t, int64_t, int64_t, int64_t,
                            int64_t, void *p1, void *) {
    switch (type) {
    case 1:
        // OR-ing keeps a Break request already waiting in bit 1: 2 becomes 3.
        exit_value.fetch_or(1);
        return 0;
    case 2:
        // Compared as 64-bit values before the cast below, so 4294967296 + 100019 does not pass as
        // Pause.
        if (a != key_pause && a != key_break) break;
        if (b > 0)
            keydown_vk(uint32_t(a));
        else
            keyup_vk(uint32_t(a));
        return 0;
    case 4:
        if (!p1) break;
        window_files_dropped(static_cast<platform_drop *>(p1));
        return 0;
    default:
        break;
    }
    LIBZV_LOG(LOGLEVEL_TRACE, LOGSCOPE_LIBZV, "custom event %d (a = %lld) not handled", int(type),
              static_cast<long long>(a));
    return -1;
}

int32_t zorvik_os_event_windows(void *, int32_t, uint64_t, int64_t, int32_t *) {
    // No input devices are in use, so there is nothing to tell the device facility.
    return 0;
}
