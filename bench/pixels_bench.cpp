// Pixel reads as the tool makes them (func_point once per pixel of a 1000 x 1000 32-bit source) beside
// a plain indexed load of the same pixels, and a whole-screen rectangle fill: ns per pixel.
#include "libzv/video/blend.h"
#include "libzv/video/images.h"
#include "libzv/video/palettes.h"
#include "libzv/video/pixels.h"
#include "tests/support/headless_runtime.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t side = 1000;

// The tool's screen, then a side x side 32-bit source of distinct pixels.
int32_t ready() {
    static int32_t source = [] {
        headless_runtime(true);
        int32_t h = func__newimage(side, side, 32, 1);
        uint32_t *cells = reinterpret_cast<uint32_t *>(img[-h].pixels);
        for (uint32_t i = 0; i < uint32_t(side * side); ++i) cells[i] = 0xFF000000u | (i * 2654435761u >> 8);
        sub__source(h);
        return h;
    }();
    return source;
}

// Reports the time per pixel in ns (an inverted rate of giga-pixels per second).
void ns_per_pixel(benchmark::State &state, double pixels) {
    state.counters["ns_per_pixel"] = benchmark::Counter(
        pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The tool's loop: float coordinates, one call per pixel, the value kept.
void BM_FuncPointWholeImage(benchmark::State &state) {
    ready();
    for (auto _ : state)
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x) {
                double v = func_point(float(x), float(y), 1);
                benchmark::DoNotOptimize(v);
            }
    ns_per_pixel(state, double(side) * side);
}
BENCHMARK(BM_FuncPointWholeImage)->Unit(benchmark::kMillisecond);

// The same through the out-of-line reader that serves every form: the cost of the call itself.
void BM_FuncPointOutOfLineWholeImage(benchmark::State &state) {
    ready();
    for (auto _ : state)
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x) {
                double v = func_point_general(float(x), float(y), 1);
                benchmark::DoNotOptimize(v);
            }
    ns_per_pixel(state, double(side) * side);
}
BENCHMARK(BM_FuncPointOutOfLineWholeImage)->Unit(benchmark::kMillisecond);

// The same pixels read straight from the cells, the value converted and kept the same way.
void BM_PlainLoadWholeImage(benchmark::State &state) {
    const uint32_t *cells = reinterpret_cast<const uint32_t *>(img[-ready()].pixels);
    for (auto _ : state)
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x) {
                double v = cells[size_t(y) * side + size_t(x)];
                benchmark::DoNotOptimize(v);
            }
    ns_per_pixel(state, double(side) * side);
}
BENCHMARK(BM_PlainLoadWholeImage)->Unit(benchmark::kMillisecond);

// The plain load addressed by the same float coordinates, rounded: the work any reader taking the
// program's coordinates does before it can load.
void BM_RoundedLoadWholeImage(benchmark::State &state) {
    const uint32_t *cells = reinterpret_cast<const uint32_t *>(img[-ready()].pixels);
    for (auto _ : state)
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x) {
                const size_t px = size_t(round_to_int32(float(x))), py = size_t(round_to_int32(float(y)));
                double v = cells[py * side + px];
                benchmark::DoNotOptimize(v);
            }
    ns_per_pixel(state, double(side) * side);
}
BENCHMARK(BM_RoundedLoadWholeImage)->Unit(benchmark::kMillisecond);

// The clear of the 800 x 600 screen (opaque, row copies) and the same fill blended at alpha 77.
void BM_FastBoxfillScreen(benchmark::State &state) {
    ready();
    const uint32_t col = uint32_t(state.range(0)) << 24 | 0x336699;
    for (auto _ : state) {
        fast_boxfill(0, 0, 799, 599, col);
        benchmark::ClobberMemory();
    }
    ns_per_pixel(state, 800.0 * 600);
    state.SetBytesProcessed(int64_t(state.iterations()) * 800 * 600 * 4);
}
BENCHMARK(BM_FastBoxfillScreen)->Arg(255)->Arg(77)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
