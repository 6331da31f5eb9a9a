// The report's work as the tool does it (func__loadimage, the source, the pixel loop with its
// statement checks, the averages, freeing the image) against stbi_load and a plain sum of the same file
// in the same run; PNG, JPEG and BMP at 1 and 12 megapixels, made once with ImageMagick under
// /tmp/zv-report-bench. The loop alone is reported in ns per pixel.
//   report_bench [benchmark flags]
#include "internal/c/zvx/report_loop.h"
#include "internal/c/zvx/report_pixels.h"
#include "internal/c/zvx/report_variables.h"
#include "libzv/src/fpu_control.h"
#include "libzv/src/zvs.h"
#include "libzv/video/images.h"
#include "parts/video/image/image.h"
#include "tests/support/headless_runtime.h"

#include <benchmark/benchmark.h>
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

const char *const kDir = "/tmp/zv-report-bench";

bool exists(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// A smooth fractal picture (it compresses about as well as a photograph) in each format.
std::string make_file(const std::string &size, const std::string &ext) {
    std::string src = std::string(kDir) + "/src-" + size + ".ppm";
    std::string file = std::string(kDir) + "/image-" + size + "." + ext;
    if (!exists(file)) {
        std::string command = "mkdir -p " + std::string(kDir) + " && ([ -f " + src +
                              " ] || convert-im6.q16 -size " + size + " -seed 7 plasma:fractal " + src +
                              ") && convert-im6.q16 " + src + " -quality 92 " + file;
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not make %s\n", file.c_str());
    }
    return file;
}

void runtime_ready() {
    headless_runtime(true);
    fpu_set_program_control_word();
    report_variables_create();
}

int32_t load(const std::string &path) {
    uint32_t mark = zvs_tmp_list_nexti;
    zvs *name = zvs_new_txt_len(path.data(), int32_t(path.size()));
    int32_t h = func__loadimage(name, 32, nullptr, 1);
    zvs_cleanup_temps(mark, 0);
    return h;
}

// Lines 53 to 77 and 119 of the routine: size, sums, source, the loop, the averages, the image freed.
double report_work(int32_t handle) {
    *__LONG_IMG = handle;
    *__LONG_W = func__width(*__LONG_IMG, 1);
    *__LONG_H = func__height(*__LONG_IMG, 1);
    *__INTEGER64_SUMR = *__INTEGER64_SUMG = *__INTEGER64_SUMB = *__INTEGER64_PIXELCOUNT = 0;
    sub__source(*__LONG_IMG);
    report_pixel_loop();
    sub__source(0);
    *__DOUBLE_AVGR = channel_average(*__INTEGER64_SUMR, *__INTEGER64_PIXELCOUNT);
    *__DOUBLE_AVGG = channel_average(*__INTEGER64_SUMG, *__INTEGER64_PIXELCOUNT);
    *__DOUBLE_AVGB = channel_average(*__INTEGER64_SUMB, *__INTEGER64_PIXELCOUNT);
    return *__DOUBLE_AVGR + *__DOUBLE_AVGG + *__DOUBLE_AVGB;
}

void BM_Tool(benchmark::State &state, const std::string &path) {
    runtime_ready();
    for (auto _ : state) {
        int32_t h = load(path);
        if (h == -1) {
            state.SkipWithError("func__loadimage could not load the file");
            break;
        }
        benchmark::DoNotOptimize(report_work(h));
        sub__freeimage(h, 1);
    }
}

void BM_StbSum(benchmark::State &state, const std::string &path) {
    for (auto _ : state) {
        int w, h, c;
        stbi_uc *p = stbi_load(path.c_str(), &w, &h, &c, 4);
        if (!p) {
            state.SkipWithError("stb_image could not load the file");
            break;
        }
        int64_t r = 0, g = 0, b = 0;
        for (size_t i = 0, n = size_t(w) * h * 4; i < n; i += 4) {
            r += p[i];
            g += p[i + 1];
            b += p[i + 2];
        }
        benchmark::DoNotOptimize(r + g + b);
        stbi_image_free(p);
    }
}

// The pixel loop alone on a loaded image, in time per pixel.
void BM_LoopOnly(benchmark::State &state, const std::string &path) {
    runtime_ready();
    int32_t h = load(path);
    if (h == -1) {
        state.SkipWithError("func__loadimage could not load the file");
        return;
    }
    *__LONG_W = func__width(h, 1);
    *__LONG_H = func__height(h, 1);
    sub__source(h);
    for (auto _ : state) {
        *__INTEGER64_SUMR = *__INTEGER64_SUMG = *__INTEGER64_SUMB = *__INTEGER64_PIXELCOUNT = 0;
        report_pixel_loop();
        benchmark::DoNotOptimize(*__INTEGER64_SUMR);
    }
    sub__source(0);
    const double pixels = double(*__LONG_W) * *__LONG_H;
    state.counters["ns_per_pixel"] =
        benchmark::Counter(pixels * double(state.iterations()) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    sub__freeimage(h, 1);
}

} // namespace

int main(int argc, char **argv) {
    for (const char *size : {"1000x1000", "4000x3000"})
        for (const char *ext : {"png", "jpg", "bmp"}) {
            std::string file = make_file(size, ext);
            std::string name = std::string(size) + "." + ext;
            benchmark::RegisterBenchmark(("stb_sum/" + name).c_str(), BM_StbSum, file)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("tool/" + name).c_str(), BM_Tool, file)
                ->Unit(benchmark::kMillisecond);
            if (std::string(ext) == "bmp")
                benchmark::RegisterBenchmark(("loop_only/" + std::string(size)).c_str(), BM_LoopOnly, file)
                    ->Unit(benchmark::kMillisecond);
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
