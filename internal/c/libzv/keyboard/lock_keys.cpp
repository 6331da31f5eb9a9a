// The lock keys, read from and turned over through the platform layer.
#include "lock_keys.h"

#include "../platform/platform.h"

namespace {

// These values go straight to platform_toggle_lock_key, so they must keep the numbers it expects.
enum lock_key : int32_t { caps_lock = 0, num_lock = 1, scroll_lock = 2 };

bool lock_on(int32_t which) {
    const platform_key_state s = platform_read_key_state();
    if (which == caps_lock) return s.caps_lock_on;
    if (which == num_lock) return s.num_lock_on;
    return s.scroll_lock_on;
}

// The platform call only flips a lock, so modes 1 and 2 read the state first and return when it
// already matches: with Caps Lock on, mode 1 does nothing and mode 2 flips it off.
void set_lock(int32_t which, int32_t mode) {
    if (mode == 1 && lock_on(which)) return;
    if (mode == 2 && !lock_on(which)) return;
    toggle_lock_key(which);
}

} // namespace

void toggle_lock_key(int32_t which) {
    platform_toggle_lock_key(which);
}

int32_t func__capslock() {
    return lock_on(caps_lock) ? -1 : 0;
}

int32_t func__numlock() {
    return lock_on(num_lock) ? -1 : 0;
}

int32_t func__scrolllock() {
    return lock_on(scroll_lock) ? -1 : 0;
}

void sub__capslock(int32_t mode) {
    set_lock(caps_lock, mode);
}

void sub__numlock(int32_t mode) {
    set_lock(num_lock, mode);
}

void sub__scrolllock(int32_t mode) {
    set_lock(scroll_lock, mode);
}
