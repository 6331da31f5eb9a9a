// The tool's load, func__loadimage(path, 32), against stb_image's own decode of the same file, on the
// large PNG, JPEG and BMP files that bench/loadimage.sh makes. Reports the time ratio per file, and with
// --peak runs one load in this process and prints the peak resident memory, so the script can compare
// the two in fresh processes (bench/header_claims.sh reads its time and result as well).
//   loadimage_bench FILE...                     time both, report loader / stb_image
//   loadimage_bench --peak stb|loader FILE      one decode, then "peak_kb N base_kb N ms T loaded 0|1"
#include "libzv/src/strings/zvs.h"
#include "libzv/video/images.h"
#include "parts/video/image/image.h"
#include "tests/support/headless_runtime.h"

#include <benchmark/benchmark.h>
#include <stb/stb_image.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>

namespace {

// The tool's 32-bit screen: the blending tables exist before its load, as they do there.
void runtime_ready() {
    headless_runtime(true);
}

int32_t load(const std::string &path) {
    uint32_t mark = zvs_tmp_list_nexti;
    zvs *name = zvs_new_txt_len(path.data(), int32_t(path.size()));
    int32_t h = func__loadimage(name, 32, nothingstring, 1);
    zvs_cleanup_temps(mark, 0);
    return h;
}

void BM_StbLoad(benchmark::State &state, const std::string &path) {
    for (auto _ : state) {
        int w, h, c;
        stbi_uc *p = stbi_load(path.c_str(), &w, &h, &c, 4);
        if (!p) state.SkipWithError("stb_image could not load the file");
        stbi_image_free(p);
    }
}

void BM_LoadImage(benchmark::State &state, const std::string &path) {
    runtime_ready();
    for (auto _ : state) {
        int32_t h = load(path);
        if (h == -1) state.SkipWithError("func__loadimage could not load the file");
        sub__freeimage(h, 1);
    }
}

long peak_kb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 4 && strcmp(argv[1], "--peak") == 0) {
        bool stb = strcmp(argv[2], "stb") == 0;
        long before;
        bool loaded;
        auto start = std::chrono::steady_clock::now();
        if (stb) {
            before = peak_kb();
            int w, h, c;
            stbi_uc *p = stbi_load(argv[3], &w, &h, &c, 4);
            loaded = p != nullptr;
            stbi_image_free(p);
        } else {
            runtime_ready();
            before = peak_kb();
            start = std::chrono::steady_clock::now();
            loaded = load(argv[3]) != -1;
        }
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        printf("peak_kb %ld base_kb %ld ms %.1f loaded %d\n", peak_kb(), before, ms, int(loaded));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; i++) {
        std::string path = argv[i], name = path.substr(path.rfind('/') + 1);
        benchmark::RegisterBenchmark(("stbi_load/" + name).c_str(), BM_StbLoad, path)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2);
        benchmark::RegisterBenchmark(("func__loadimage/" + name).c_str(), BM_LoadImage, path)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
