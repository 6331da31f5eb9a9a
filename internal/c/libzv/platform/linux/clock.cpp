// Monotonic counter and sleeps over POSIX clocks.
#include "../platform.h"

#include <ctime>
#include <sched.h>

int64_t platform_counter_frequency() {
    return 1000000000;
}

int64_t platform_counter_value() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void platform_sleep_ms(int64_t ms) {
    if (ms <= 0) {
        sched_yield();
        return;
    }
    // 1500 ms becomes 1 s plus 500000000 ns, since tv_nsec must stay below a second.
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000};
    // After a signal, ts holds the unslept time, so the retry sleeps only the rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

// Seconds since local midnight: 13:30:00.5 gives 48600.5.
double platform_local_time_of_day() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ts.tv_nsec / 1e9;
}
