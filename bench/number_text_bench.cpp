// The cost of one number's text: doubles in both forms, a float and an integer.
#include "libzv/src/strings/number_text.h"

#include <benchmark/benchmark.h>

namespace {

// The captured literal fixes T and so the overload: 0.5 runs as double, 3.14159265f as float.
template <typename T> void BM_NumberText(benchmark::State &state, T value) {
    char out[number_text_room];
    for (auto _ : state) {
        // Hides the constant from the compiler, which could otherwise work out part of the
        // conversion ahead of the loop.
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(number_text(out, value));
        // Makes the characters stored in out count as read, so the stores cannot be dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(BM_NumberText, double_127_50196078431372, 127.50196078431372);
BENCHMARK_CAPTURE(BM_NumberText, double_0_5, 0.5);
BENCHMARK_CAPTURE(BM_NumberText, double_1e_17, 1e-17);
// Above 2^53 not every integer fits a double; this one is held as 123456789012345680.
BENCHMARK_CAPTURE(BM_NumberText, double_123456789012345678, 123456789012345678.0);
// The sum is 0.7999999999999999 as a double, not 0.8.
BENCHMARK_CAPTURE(BM_NumberText, double_0_1_plus_0_7, 0.1 + 0.7);
BENCHMARK_CAPTURE(BM_NumberText, float_3_14159265, 3.14159265f);
BENCHMARK_CAPTURE(BM_NumberText, int32_800, int32_t{800});
// Its magnitude does not fit int64_t, so plain negation would overflow.
BENCHMARK_CAPTURE(BM_NumberText, int64_min, INT64_MIN);

void BM_NumberTextPlainDouble(benchmark::State &state) {
    char out[number_text_room];
    double value = 1.0 / 3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(number_text_plain(out, value, 0, 0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NumberTextPlainDouble);

void BM_RoundToInt64(benchmark::State &state) {
    long double value = 1234567.5L;
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(round_to_int64(value));
    }
}
BENCHMARK(BM_RoundToInt64);

} // namespace

BENCHMARK_MAIN();
