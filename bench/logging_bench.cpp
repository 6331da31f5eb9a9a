// The cost of a log call that is filtered out (it formats nothing) and of one that writes.
#include "libzv/src/logging/logging.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

// The environment is filled in before the reset and init, so each benchmark starts logging afresh
// with its own settings. A null argument removes its variable, so a value from the shell or an
// earlier benchmark does not carry over.
void configure(const char *handlers, const char *level) {
    if (handlers)
        setenv("ZORVIK_LOG_HANDLERS", handlers, 1);
    else
        unsetenv("ZORVIK_LOG_HANDLERS");
    // Written lines go to the null device, so disk speed and space stay out of the timing.
    setenv("ZORVIK_LOG_FILE_PATH", "/dev/null", 1);
    if (level)
        setenv("ZORVIK_LOG_LEVEL", level, 1);
    else
        unsetenv("ZORVIK_LOG_LEVEL");
    unsetenv("ZORVIK_LOG_SCOPES");
    libzv_log_reset_for_tests();
    libzv_log_init();
}

void BM_LogOff(benchmark::State &state) {
    configure(nullptr, nullptr);
    for (auto _ : state) LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_RUNTIME, "value %d and %f", 42, 3.5);
}
BENCHMARK(BM_LogOff);

void BM_LogBelowMinimumLevel(benchmark::State &state) {
    configure("file", "warn");
    for (auto _ : state) LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_RUNTIME, "value %d and %f", 42, 3.5);
}
BENCHMARK(BM_LogBelowMinimumLevel);

// A warning passes a minimum level of trace, which leaves the decision to the scope.
void BM_LogScopeOff(benchmark::State &state) {
    configure("file", "trace");
    for (auto _ : state) LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "value %d and %f", 42, 3.5);
}
BENCHMARK(BM_LogScopeOff);

void BM_LogWritten(benchmark::State &state) {
    configure("file", "info");
    for (auto _ : state) LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_RUNTIME, "value %d and %f", 42, 3.5);
}
BENCHMARK(BM_LogWritten);

// Differs from BM_LogWritten only in the message level, so the gap between the two is the extra
// cost of an error.
void BM_LogErrorWithStackTrace(benchmark::State &state) {
    configure("file", "info");
    for (auto _ : state) LIBZV_LOG(LOGLEVEL_ERROR, LOGSCOPE_RUNTIME, "value %d and %f", 42, 3.5);
}
BENCHMARK(BM_LogErrorWithStackTrace);

} // namespace

BENCHMARK_MAIN();
