// The performance counter, Sleep and the local time of day.
#include "../platform.h"

#include <windows.h>

int64_t platform_counter_frequency() {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
}

int64_t platform_counter_value() {
    LARGE_INTEGER v;
    QueryPerformanceCounter(&v);
    return v.QuadPart;
}

void platform_sleep_ms(int64_t ms) {
    // Sleep(0) gives up the rest of the time slice.
    Sleep(ms <= 0 ? 0 : ms >= int64_t(INFINITE) ? INFINITE - 1 : DWORD(ms));
}

double platform_local_time_of_day() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond + t.wMilliseconds / 1000.0;
}
