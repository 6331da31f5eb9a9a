// What every probe program shares: the scenario it was started for and its "key=value" report lines on
// standard output, which the window tests read.
#pragma once

#include "libzv/program_end.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>

// The ZV_PROBE environment variable, or fallback when it is not set.
inline std::string probe_scenario(const char *fallback = "") {
    const char *s = getenv("ZV_PROBE");
    return s ? s : fallback;
}

// One "key=value" line, flushed at once so the test sees it while the probe runs on.
inline void probe_report(const char *key, long long value) {
    printf("%s=%lld\n", key, value);
    fflush(stdout);
}

// Waits until the test creates the file ZV_GO_DIR/<step> (at most 15 s), or the program is told to stop.
inline void wait_for_go(const char *step) {
    const char *dir = getenv("ZV_GO_DIR");
    const std::string path = std::string(dir ? dir : "/nonexistent") + "/" + step;
    struct stat st;
    for (int i = 0; i < 1500 && stat(path.c_str(), &st) != 0 && !stop_program_state(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
