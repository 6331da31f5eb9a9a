// The lock-key statements and functions. Program thread.
#pragma once

#include <cstdint>

// -1 when the lock is on (whether or not its key is down), else 0.
int32_t func__capslock();
int32_t func__numlock();
int32_t func__scrolllock();

// mode 1 turns the lock on (nothing if it is on), 2 off (nothing if it is off), anything else toggles it.
void sub__capslock(int32_t mode);
void sub__numlock(int32_t mode);
void sub__scrolllock(int32_t mode);

// Turns a lock over as a tap of its key would: which 0 Caps Lock, 1 Num Lock, 2 Scroll Lock. The display
// loop's lock sync then reports the change like the user's tap.
void toggle_lock_key(int32_t which);
