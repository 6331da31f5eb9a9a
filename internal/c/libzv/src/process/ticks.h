// The runtime's millisecond clock, over the platform's monotonic counter.
#pragma once

#include <cstdint>

// Sets the base that GetTicks counts from. Start-up calls it first thing.
void clock_init();
// Milliseconds since clock_init.
int64_t GetTicks();
