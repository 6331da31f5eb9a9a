// Decoding speed of the PCX and ICO decoders from memory, in megapixels per second: a 1024 x 1024
// 256-colour run-length encoded PCX, and a 256 x 256 icon entry of 32-bit pixels.
#include "parts/video/image/curico/curico.h"
#include "parts/video/image/pcx/pcx.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

void put16(std::vector<uint8_t> &out, uint32_t v) {
    out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)});
}
void put32(std::vector<uint8_t> &out, uint32_t v) {
    put16(out, v);
    put16(out, v >> 16);
}

// Stripes of 8 equal pixels broken up by single odd pixels: a mix of short runs and literal bytes,
// as drawings compressed this way tend to have.
std::vector<uint8_t> pcx_256_colors(uint32_t size) {
    std::vector<uint8_t> file = {10, 5, 1, 8};
    put16(file, 0), put16(file, 0), put16(file, size - 1), put16(file, size - 1), put16(file, 72),
        put16(file, 72);
    file.resize(65, 0);
    file.push_back(1); // planes
    put16(file, size), put16(file, 1);
    file.resize(128, 0);
    std::vector<uint8_t> row(size);
    for (uint32_t y = 0; y < size; y++) {
        for (uint32_t x = 0; x < size; x++)
            row[x] = x % 13 == 0 ? uint8_t(x * 7 + y) : uint8_t((x / 8 + y / 8) * 9);
        for (uint32_t x = 0; x < size;) {
            uint32_t n = 1;
            while (x + n < size && n < 63 && row[x + n] == row[x]) n++;
            if (n > 1 || row[x] >= 0xC0) file.push_back(uint8_t(0xC0 | n));
            file.push_back(row[x]);
            x += n;
        }
    }
    file.push_back(12);
    for (uint32_t i = 0; i < 256; i++)
        file.insert(file.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)});
    return file;
}

// One 256 x 256 entry (size bytes 0) of 32-bit bitmap pixels, without a mask.
std::vector<uint8_t> icon_32_bits(uint32_t size) {
    std::vector<uint8_t> file;
    put16(file, 0), put16(file, 1), put16(file, 1);
    uint32_t bytes = 40 + size * size * 4;
    file.insert(file.end(), {0, 0, 0, 0}), put16(file, 1), put16(file, 32), put32(file, bytes),
        put32(file, 22);
    put32(file, 40), put32(file, size), put32(file, size * 2), put16(file, 1), put16(file, 32);
    file.resize(file.size() + 24, 0);
    for (uint32_t i = 0; i < size * size; i++) put32(file, i * 2654435761u);
    return file;
}

void run(benchmark::State &state, uint8_t *(*decode)(const void *, size_t, int32_t *, int32_t *, int32_t *),
         const std::vector<uint8_t> &file, uint64_t pixels) {
    int32_t width, height, components;
    for (auto _ : state) {
        uint8_t *out = decode(file.data(), file.size(), &width, &height, &components);
        if (!out) state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    state.counters["MP/s"] =
        benchmark::Counter(double(pixels) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_Pcx256ColorsRle1024(benchmark::State &state) {
    static const std::vector<uint8_t> file = pcx_256_colors(1024);
    run(state, pcx_load_memory, file, 1024 * 1024);
}
BENCHMARK(BM_Pcx256ColorsRle1024)->Unit(benchmark::kMillisecond);

void BM_Ico32Bits256(benchmark::State &state) {
    static const std::vector<uint8_t> file = icon_32_bits(256);
    run(state, curico_load_memory, file, 256 * 256);
}
BENCHMARK(BM_Ico32Bits256)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
