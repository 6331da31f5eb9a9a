// Milliseconds from the monotonic counter: whole seconds times 1000 plus the rounded fraction, in 64-bit
// integers so that neither a fast counter nor a long uptime overflows.
#include "libzv/src/process/ticks.h"

#include "libzv/platform/platform.h"

#include <atomic>

namespace {

std::atomic<int64_t> base_ms{0}; // written once by start-up, read by every thread

int64_t counter_ms() {
    int64_t f = platform_counter_frequency();
    int64_t c = platform_counter_value();
    return (c / f) * 1000 + ((c % f) * 1000 + f / 2) / f;
}

} // namespace

void clock_init() {
    base_ms.store(counter_ms());
}

int64_t GetTicks() {
    return counter_ms() - base_ms.load(std::memory_order_relaxed);
}
