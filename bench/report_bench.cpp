// The report's work as the tool does it (func__loadimage, the source, the pixel loop with its
// statement checks, the averages, freeing the image) against stbi_load and a plain sum of the same file
// in the same run; PNG, JPEG and BMP at 1 and 12 megapixels, made once with ImageMagick under
// /tmp/zv-report-bench. The loop alone is reported in ns per pixel.
//   report_bench [benchmark flags]
// For bench/report_time.sh, whole-process modes that print one line each:
//   report_bench --time-to-report AVGCOLOR FILE   exec of the tool to its report in the window (under the
//                                                 X display), and the tool's peak resident memory then
//   report_bench --stb-sum FILE                   stbi_load and the sum in this process, and its peak
//   report_bench --stb-sum-warm FILE              the same once more after a first round in this process
//                                                 (code, file cache and allocator warm), the second timed
#include "internal/c/zvx/report_loop.h"
#include "internal/c/zvx/report_pixels.h"
#include "internal/c/zvx/report_variables.h"
#include "libzv/src/process/fpu_control.h"
#include "libzv/src/strings/zvs.h"
#include "libzv/video/images.h"
#include "parts/video/image/image.h"
#include "tests/support/headless_runtime.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <stb/stb_image.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

extern char **environ;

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

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// A mapped window named "Untitled" (the tool's title), 0 when none.
Window find_tool_window(Display *dpy, Window w) {
    char *name = nullptr;
    XWindowAttributes a;
    if (XFetchName(dpy, w, &name) && name) {
        bool match = std::strcmp(name, "Untitled") == 0;
        XFree(name);
        if (match && XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; i++) found = find_tool_window(dpy, children[i]);
        if (children) XFree(children);
    }
    return found;
}

// The report's last line ("Press any key to quit.", row 25 of the 8 x 16 text) has lit pixels.
bool report_shown(Display *dpy, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a) || a.width < 800 || a.height < 600) return false;
    XImage *image = XGetImage(dpy, w, 0, 24 * 16, 22 * 8, 16, AllPlanes, ZPixmap);
    if (!image) return false;
    int lit = 0;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 22 * 8; x++) lit += (XGetPixel(image, x, y) & 0xFF00) >= 0x8000;
    XDestroyImage(image);
    return lit > 100;
}

long peak_kb_of(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

int time_to_report(const char *tool, const char *file) {
    // A read of a window still moving or gone fails with an X error; the next poll tries again.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    char *argv[] = {const_cast<char *>(tool), const_cast<char *>(file), nullptr};
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, tool, nullptr, nullptr, argv, environ) != 0) return 1;
    Window w = 0;
    double shown_ms = -1;
    while (ms_since(t0) < 60000) {
        if (!w) w = find_tool_window(dpy, DefaultRootWindow(dpy));
        if (w) {
            XMoveWindow(dpy, w, 0, 0);
            if (report_shown(dpy, w)) {
                shown_ms = ms_since(t0);
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::printf("report_ms %.1f peak_kb %ld\n", shown_ms, peak_kb_of(pid));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(dpy);
    return shown_ms < 0;
}

int stb_sum(const char *file, bool warm) {
    for (int round = warm ? 0 : 1; round < 2; round++) {
        auto t0 = std::chrono::steady_clock::now();
        int w, h, c;
        stbi_uc *p = stbi_load(file, &w, &h, &c, 4);
        if (!p) return 1;
        int64_t sum = 0;
        for (size_t i = 0, n = size_t(w) * h * 4; i < n; i += 4) sum += p[i] + p[i + 1] + p[i + 2];
        double ms = ms_since(t0);
        stbi_image_free(p);
        if (round == 0) continue;
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        std::printf("stb_sum_ms %.1f peak_kb %ld sum %lld\n", ms, u.ru_maxrss, static_cast<long long>(sum));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 4 && std::strcmp(argv[1], "--time-to-report") == 0) return time_to_report(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "--stb-sum") == 0) return stb_sum(argv[2], false);
    if (argc == 3 && std::strcmp(argv[1], "--stb-sum-warm") == 0) return stb_sum(argv[2], true);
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
