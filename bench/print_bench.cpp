// Printing on the tool's 800 x 600 32-bit screen with the 8 x 16 font: one 100-character line the way
// the tool prints a piece (makefit, then the print without a line end, then the statement's line end),
// and one scroll of the 36-row text window.
#include "libzv/src/strings/zvs.h"
#include "libzv/text/print.h"
#include "libzv/video/images.h"
#include "libzv/video/palettes.h"
#include "tests/support/headless_runtime.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_PrintA100CharacterLine(benchmark::State &state) {
    headless_runtime(true);
    const std::string text(100, 'W');
    zvs *line = zvs_set(zvs_new(0, 0), zvs_new_txt(text.c_str()));
    for (auto _ : state) {
        write_page->cursor_row = 1;
        write_page->cursor_column = 1;
        makefit(line);
        zvs_print(line, 0);
        zvs_print(nothingstring, 1);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_PrintA100CharacterLine);

void BM_ScrollTheTextWindow(benchmark::State &state) {
    headless_runtime(true);
    for (auto _ : state) {
        write_page->cursor_row = write_page->print_bottom_row;
        newline();
    }
    benchmark::DoNotOptimize(write_page->pixels[0]);
}
BENCHMARK(BM_ScrollTheTextWindow);

} // namespace

BENCHMARK_MAIN();
