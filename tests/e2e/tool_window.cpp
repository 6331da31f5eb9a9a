#include "tool_window.h"

#include "libzv/text/glyph_tables.h"
#include "tests/support/test_paths.h"

#include <X11/Xutil.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char **environ;

pid_t spawn_tool(const std::vector<std::string> &args) {
    std::vector<std::string> store{AVGCOLOR};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &a : store) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The tool's leaks are not checked: Mesa's software driver is unloaded before the leak check runs at
    // exit, so its window buffers show up as leaks from an unknown module that no suppression can name.
    std::vector<std::string> env_store;
    for (char **e = environ; *e; e++)
        if (strncmp(*e, "ASAN_OPTIONS=", 13) != 0) env_store.emplace_back(*e);
    const char *asan = getenv("ASAN_OPTIONS");
    env_store.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
    std::vector<char *> envp;
    for (auto &e : env_store) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, AVGCOLOR, nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

int wait_for_child(pid_t pid, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // A killed child must still be reaped, so this wait blocks until it is gone.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string join_rows(const std::vector<std::string> &rows) {
    std::string s;
    for (auto &r : rows) s += "|" + r + "\n";
    return s;
}

namespace {

constexpr int kCellWidth = 8, kCellHeight = 16;

using cell_bits = std::array<uint8_t, kCellHeight>;

// Glyph pictures to characters; printable ASCII first so that it wins over look-alikes.
const std::map<cell_bits, char> &glyph_lookup() {
    static const std::map<cell_bits, char> lookup = [] {
        std::map<cell_bits, char> m;
        auto add = [&](int code) {
            cell_bits bits;
            std::memcpy(bits.data(), glyph_bits_8x16[code], kCellHeight);
            // emplace leaves an existing key alone, so of several codes with the same picture the
            // lowest wins.
            m.emplace(bits, char(code));
        };
        for (int code = 32; code < 127; code++) add(code);
        return m;
    }();
    return lookup;
}

} // namespace

std::vector<std::string> window_text(Display *dpy, Window w, int columns, int row_count) {
    std::vector<std::string> rows;
    XImage *image = XGetImage(dpy, w, 0, 0, unsigned(columns * kCellWidth), unsigned(row_count * kCellHeight),
                              AllPlanes, ZPixmap);
    if (!image) return rows;
    for (int row = 0; row < row_count; row++) {
        std::string text;
        for (int column = 0; column < columns; column++) {
            cell_bits bits{};
            for (int y = 0; y < kCellHeight; y++)
                for (int x = 0; x < kCellWidth; x++) {
                    unsigned long p = XGetPixel(image, column * kCellWidth + x, row * kCellHeight + y);
                    // Text is white on black: a lit pixel is one whose green is bright.
                    if (((p >> 8) & 0xFF) >= 0x80) bits[y] |= uint8_t(0x80 >> x);
                }
            auto found = glyph_lookup().find(bits);
            text += found == glyph_lookup().end() ? '?' : found->second;
        }
        rows.push_back(text);
    }
    XDestroyImage(image);
    return rows;
}

std::string number_text_of(int64_t v) {
    char text[32];
    std::snprintf(text, sizeof text, "% lld", static_cast<long long>(v));
    return text;
}

// 16 significant digits (15 when the 16th is a 9), trailing zeros dropped; plain decimal without a
// leading zero while the exponent is at most 15 and no digit lies beyond the 17th decimal place,
// otherwise a mantissa with D and a two- or three-digit exponent.
std::string number_text_of(double v) {
    char sci[48];
    std::snprintf(sci, sizeof sci, "% .15E", v);
    // Index 0 is the sign, 1 the first digit, 2 the point and 3 to 17 the rest, so index 17 is the
    // 16th digit.
    if (sci[17] == '9') std::snprintf(sci, sizeof sci, "% .14E", v);
    const char *e_at = std::strchr(sci, 'E');
    std::string digits = std::string(1, sci[1]) + std::string(static_cast<const char *>(sci + 3), e_at);
    const int e = std::atoi(e_at + 1);
    digits.erase(digits.find_last_not_of('0') + 1);
    const int d = int(digits.size());
    if (d == 0) return " 0";
    // 1/3 has d = 16 and e = -1, giving -17 and the plain " .3333333333333333"; 1/30 has e = -2,
    // giving -18 and " 3.333333333333333D-02".
    if (e <= 15 && e - d >= -17) {
        char fixed[64];
        // 100 has d = 1 and e = 2, so the precision would be -2 and is raised to 0.
        std::snprintf(fixed, sizeof fixed, "% .*f", d - e - 1 > 0 ? d - e - 1 : 0, v);
        std::string s = fixed;
        if (s[1] == '0') s.erase(1, 1);
        return s;
    }
    std::string s(1, sci[0]);
    s += digits[0];
    if (d > 1) s += "." + digits.substr(1);
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "D%c%0*d", e < 0 ? '-' : '+', std::abs(e) < 100 ? 2 : 3,
                  std::abs(e));
    return s + exponent;
}

channel_sums sums_of_rgba(const std::vector<uint8_t> &rgba) {
    channel_sums s;
    // Adding to i rather than subtracting from the unsigned size keeps an empty buffer from
    // wrapping round; an incomplete last pixel is ignored.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        s.red += rgba[i];
        s.green += rgba[i + 1];
        s.blue += rgba[i + 2];
        s.count++;
    }
    return s;
}

std::vector<std::string> report_lines(const std::string &path, int32_t width, int32_t height,
                                      const channel_sums &s) {
    // The 0-255 averages divided in extended precision and rounded once to double, as the tool does.
    auto average = [&](int64_t sum) { return double(static_cast<long double>(sum) / s.count); };
    const double r = average(s.red), g = average(s.green), b = average(s.blue);
    const double dr = r / 255.0, dg = g / 255.0, db = b / 255.0;
    const double i255 = (r + g + b) / 3.0, i1 = (dr + dg + db) / 3.0;
    // The argument's type picks the overload, so the int32_t sizes are cast to int64_t; uncast,
    // the call would be ambiguous between int64_t and double.
    auto n = [](auto v) { return number_text_of(v) + " "; };
    return {"Image file:",
            path,
            "",
            "Dimensions: " + n(int64_t(width)) + " x " + n(int64_t(height)),
            "Pixels: " + n(s.count),
            "",
            "Average RGB (0-255):",
            "R = " + n(r),
            "G = " + n(g),
            "B = " + n(b),
            "Intensity = " + n(i255),
            "",
            "Average RGB (0-1):",
            "R = " + n(dr),
            "G = " + n(dg),
            "B = " + n(db),
            "Intensity = " + n(i1),
            "",
            "Vector form:",
            "<" + n(dr) + ", " + n(dg) + ", " + n(db) + ">",
            "",
            "Average intensity:",
            n(i1),
            "",
            "Press any key to quit."};
}

std::vector<std::string> no_path_lines() {
    return {"Drag and drop an image file onto this EXE.", "", "Press any key to quit."};
}

std::vector<std::string> load_failed_lines(const std::string &path) {
    return {"Could not load image:", path, "", "Press any key to quit."};
}

std::vector<std::string> screen_rows(const std::vector<std::string> &lines, int columns) {
    const size_t width = size_t(columns);
    std::vector<std::string> rows;
    for (const auto &line : lines) {
        if (line.empty()) rows.emplace_back(width, ' ');
        for (size_t at = 0; at < line.size(); at += width) {
            rows.push_back(line.substr(at, width));
            rows.back().resize(width, ' ');
        }
    }
    return rows;
}
