// The frame builder's passes: an unchanged 800 x 600 32-bit page (one comparison, no allocation) next to
// a plain memcmp of the same 1.9 MB, a changed one (a copy), and the 80 x 25 text page with the 8 x 16
// font built in full and with one cell changed.
#include "libzv/display/display_frames.h"
#include "libzv/video/images.h"
#include "libzv/video/screen.h"
#include "tests/support/headless_runtime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int64_t page_bytes = 800 * 600 * 4;

// The tool's 800 x 600 32-bit screen with a pattern, and one frame of it already published.
uint32_t *thirty_two_bit_screen() {
    headless_runtime();
    static int32_t handle = func__newimage(800, 600, 32, 1);
    zvg_screen(handle, 0, 0, 0, 0, 1);
    auto *px = reinterpret_cast<uint32_t *>(display_page.load()->pixels);
    for (int32_t i = 0; i < 800 * 600; ++i) px[i] = 0xFF000000u | uint32_t(i) * 2654435761u;
    display_frames_reset();
    display();
    return px;
}

// The 80 x 25 text screen (font 16) with every cell in use.
uint8_t *text_screen() {
    headless_runtime();
    zvg_screen(0, 0, 0, 0, 0, 1);
    uint8_t *cells = display_page.load()->pixels;
    for (int32_t i = 0; i < 80 * 25; ++i)
        cells[i * 2] = uint8_t(33 + i % 90), cells[i * 2 + 1] = uint8_t(i % 127);
    display_frames_reset();
    screen_last_valid = 0;
    display();
    return cells;
}

void BM_UnchangedThirtyTwoBitPage(benchmark::State &state) {
    thirty_two_bit_screen();
    for (auto _ : state) display();
    state.SetBytesProcessed(state.iterations() * page_bytes);
}
BENCHMARK(BM_UnchangedThirtyTwoBitPage);

void BM_MemcmpOfTheSamePage(benchmark::State &state) {
    const uint32_t *px = thirty_two_bit_screen();
    std::vector<uint32_t> copy(px, px + 800 * 600);
    for (auto _ : state) benchmark::DoNotOptimize(memcmp(copy.data(), px, size_t(page_bytes)));
    state.SetBytesProcessed(state.iterations() * page_bytes);
}
BENCHMARK(BM_MemcmpOfTheSamePage);

void BM_ChangedThirtyTwoBitPage(benchmark::State &state) {
    uint32_t *px = thirty_two_bit_screen();
    for (auto _ : state) {
        px[400 * 800 + 400] ^= 1;
        display();
    }
    state.SetBytesProcessed(state.iterations() * page_bytes);
}
BENCHMARK(BM_ChangedThirtyTwoBitPage);

void BM_TextPageFullBuild(benchmark::State &state) {
    text_screen();
    for (auto _ : state) {
        screen_last_valid = 0; // what a font or mode change does
        display();
    }
}
BENCHMARK(BM_TextPageFullBuild);

void BM_TextPageOneCellChanged(benchmark::State &state) {
    uint8_t *cells = text_screen();
    for (auto _ : state) {
        cells[(12 * 80 + 40) * 2] ^= 1;
        display();
    }
}
BENCHMARK(BM_TextPageOneCellChanged);

} // namespace

BENCHMARK_MAIN();
