// String operations in steady state: ns per operation.
#include "libzv/src/storage/cmem.h"
#include "libzv/src/strings/zvs.h"
#include "libzv/src/strings/zvs_str.h"

#include <benchmark/benchmark.h>

namespace {

// The library may call a benchmark function several times while it settles the iteration count;
// the static initialiser keeps the setup to one run per process, memory before strings.
void ready() {
    static bool done = [] {
        cmem_init();
        strings_init();
        strings_init_constants();
        return true;
    }();
    (void)done;
}

void BM_AddTwoShortStrings(benchmark::State &state) {
    ready();
    uint32_t mark = zvs_tmp_list_nexti;
    // The operands are made with a second argument of 0, not as temporaries, so they outlast the
    // cleanup in the loop.
    zvs *a = zvs_set(zvs_new(0, 0), zvs_new_txt("Width:")), *b = zvs_set(zvs_new(0, 0), zvs_new_txt(" 800 "));
    for (auto _ : state) {
        benchmark::DoNotOptimize(zvs_add(a, b));
        zvs_cleanup_temps(mark, 0);
    }
}
BENCHMARK(BM_AddTwoShortStrings);

void BM_AssignFromATemporary(benchmark::State &state) {
    ready();
    uint32_t mark = zvs_tmp_list_nexti;
    zvs *v = zvs_new(0, 0);
    for (auto _ : state) {
        // The first pass assigns to an empty string, later ones to a string already 24 bytes long,
        // which is the steady state.
        zvs_set(v, zvs_new(24, 1));
        zvs_cleanup_temps(mark, 0);
    }
}
BENCHMARK(BM_AssignFromATemporary);

void BM_StrOfDouble(benchmark::State &state) {
    ready();
    uint32_t mark = zvs_tmp_list_nexti;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zvs_str(127.50196078431372));
        zvs_cleanup_temps(mark, 0);
    }
}
BENCHMARK(BM_StrOfDouble);

// What a statement such as PRINT "Dimensions: "; w; " x "; h leaves for the cleanup: a handful of
// temporaries, released at its end.
void BM_StatementOfTemporaries(benchmark::State &state) {
    ready();
    uint32_t mark = zvs_tmp_list_nexti;
    for (auto _ : state) {
        // The 5-byte pieces stand in for number text and are never filled, since only lengths
        // matter here: 12 + 5 + 3 + 5 gives 25 bytes.
        zvs *s = zvs_add(zvs_new_txt("Dimensions: "), zvs_new(5, 1));
        s = zvs_add(s, zvs_new_txt(" x "));
        s = zvs_add(s, zvs_new(5, 1));
        benchmark::DoNotOptimize(s);
        zvs_cleanup_temps(mark, 0);
    }
}
BENCHMARK(BM_StatementOfTemporaries);

} // namespace

BENCHMARK_MAIN();
