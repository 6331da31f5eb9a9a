// The display loop's cycle, the program side of the screen-change hand-shake, and the emulated BIOS
// tick count. The display pass itself is the frame builder's (display/display_frames.cpp).
#include "display_loop.h"

#include "display/display_frames.h"
#include "keyboard/key_codes.h"
#include "keyboard/key_intake.h"
#include "libzv/src/storage/cmem.h"
#include "platform/platform.h"
#include "program_end.h"
#include "runtime_flags.h"

#include <cmath>

double func_timer(double accuracy, int32_t passed) {
    double seconds = platform_local_time_of_day();
    if (passed && accuracy > 0) seconds = std::nearbyint(seconds / accuracy) * accuracy;
    return seconds;
}

uint32_t bios_ticks_for(uint64_t ms_since_midnight) {
    uint64_t t = ms_since_midnight % 86400000;
    return uint32_t(uint64_t(double(t) * 0.0182));
}

namespace {

// Whether the lock toggles differ from the held lock keys. The sync itself asks the server; the toggles
// here come from its reports, so while nothing changes the display loop asks it nothing.
bool lock_keys_out_of_step() {
    const platform_lock_state s = platform_read_lock_state();
    return s.caps_lock_on != (keyheld(key_caps_lock) != 0) || s.num_lock_on != (keyheld(key_num_lock) != 0) ||
           s.scroll_lock_on != (keyheld(key_scroll_lock_on) != 0);
}

void update_bios_ticks() {
    uint32_t ticks = bios_ticks_for(uint64_t(func_timer(0.001, 1) * 1000));
    cmem[bios_timer_ticks] = uint8_t(ticks);
    cmem[bios_timer_ticks + 1] = uint8_t(ticks >> 8);
    cmem[bios_timer_ticks + 2] = uint8_t(ticks >> 16);
}

} // namespace

bool display_lock_acquire() {
    if (!autodisplay.load() || !lock_display_required.load()) return false;
    int32_t expected = 0;
    lock_display.compare_exchange_strong(expected, 1);
    flags_wait_until([] { return lock_display.load() == 2 || stop_program.load(); });
    return true;
}

void display_lock_release(bool taken) {
    if (taken) lock_display.store(0);
}

void MAIN_LOOP(void *) {
    platform_name_this_thread("display loop");
    bool toggle = false;
    for (;;) {
        if (exit_value.load() && !exit_blocked.load()) break;
        update_bios_ticks();
        platform_sleep_ms(15);
        vertical_retrace_happened.store(1);
        vertical_retrace_in_progress.store(1);
        platform_sleep_ms(1);
        if (close_program.load()) break;
        toggle = !toggle;
        if (toggle) {
            if (autodisplay.load()) display();
            frame.fetch_add(1);
        }
        vertical_retrace_in_progress.store(0);
        // Lock keys turned by the user arrive as their presses and releases on the other cycles.
        if (!toggle && lock_keys_out_of_step()) keyboard_sync_locks();
    }
    display_loop_shutdown();
}
