// What every probe program shares: the scenario it was started for and its "key=value" report lines on
// standard output, which the window tests read.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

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
