// Speed of the pixel-art upscalers through the loader's scaling step, in input megapixels per second
// (single thread), on a 1024 x 1024 image of sprite-like content: flat areas, diagonal edges, a few
// colours, some semi-transparent pixels.
#include "parts/video/image/image_internal.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t side = 1024;

std::vector<uint8_t> sprite_sheet() {
    static const uint8_t colours[][4] = {
        {0, 0, 0, 255}, {250, 220, 60, 255}, {40, 60, 220, 255}, {200, 40, 40, 255}, {255, 255, 255, 128}};
    std::vector<uint8_t> px(size_t(side) * side * 4);
    for (int32_t y = 0; y < side; y++)
        for (int32_t x = 0; x < side; x++) {
            // Diamonds and stripes in 16-pixel tiles give edges in every direction.
            const int tx = x % 16 - 8, ty = y % 16 - 8;
            const int c = std::abs(tx) + std::abs(ty) < 6 ? 1 + (x / 16 + y / 16) % 3
                          : (x + 2 * y) % 23 == 0         ? 4
                                                          : 0;
            std::memcpy(&px[(size_t(y) * side + x) * 4], colours[c], 4);
        }
    return px;
}

void scale_bench(benchmark::State &state) {
    const int scaler = int(state.range(0));
    static const std::vector<uint8_t> input = sprite_sheet();
    for (auto _ : state) {
        state.PauseTiming();
        decoded_image img;
        img.pixels = static_cast<uint8_t *>(std::malloc(input.size()));
        std::memcpy(img.pixels, input.data(), input.size());
        img.width = side, img.height = side, img.components = 4;
        state.ResumeTiming();
        image_scale(img, scaler);
        benchmark::DoNotOptimize(img.pixels);
        state.PauseTiming();
        std::free(img.pixels);
        state.ResumeTiming();
    }
    state.SetLabel(image_scaler_names[scaler]);
    state.counters["MP/s"] = benchmark::Counter(double(side) * side * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(scale_bench)->DenseRange(1, 8)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
