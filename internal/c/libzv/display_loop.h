// The display loop: a 16 ms cycle on a thread of its own that builds a display frame every second cycle,
// keeps the emulated BIOS tick count and retrace flags current, and runs the runtime's shutdown.
#pragma once

#include "display/display_frames.h" // display(), the step the loop runs

#include <cstdint>

// The display-loop thread's body; leaves only to shut the runtime down, which ends the process.
void MAIN_LOOP(void *);

// Program thread, around a screen change that must not overlap the building of a frame: asks the
// display loop to hold off and waits until it agrees. Returns whether the lock was taken: nothing is
// asked unless automatic display is on and the runtime's threads run. The wait also ends once the
// runtime is stopping, when no frame will be built any more.
bool display_lock_acquire();
// Ends the screen change; pass what display_lock_acquire returned.
void display_lock_release(bool taken);

// Seconds since local midnight, rounded to a multiple of accuracy when passed is nonzero.
double func_timer(double accuracy, int32_t passed);
// The BIOS tick count (18.2 a second since midnight) for a millisecond time of day.
uint32_t bios_ticks_for(uint64_t ms_since_midnight);
