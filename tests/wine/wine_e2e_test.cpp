// The Windows build under Wine, as a new user meets it: avgcolor.exe on a dropped PNG shows the report
// (its window read back as text, as the Linux end-to-end tests do) and a key ends it with exit code 0;
// without an argument it asks for a drop; a runtime error's box (the events probe's) goes on after Yes
// and ends the program with 0 after No. The programs run through wrappers that start them under wine
// (AVGCOLOR, EVENTS_PROBE) from the cross-build that ZV_WINE_BUILD_DIR names; tools/test-windows gives
// them a prefix and a private Xvfb.
// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "tests/e2e/tool_window.h"
#include "tests/window/x11_helpers.h"

#include <X11/keysym.h>

// stb_image_write for the test's own PNG; the runtime library holds stb_image itself.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A Windows process under Wine takes a few seconds to come up on a loaded machine.
constexpr int kWineTimeoutMs = 40000;

// The path as Windows hands a dropped file to the program: Wine's drive Z: is the host's root.
std::string windows_path(const std::string &unix_path) {
    std::string p = "Z:" + unix_path;
    for (char &c : p)
        if (c == '/') c = '\\';
    return p;
}

struct WineTest : ::testing::Test {
    Display *dpy = nullptr;
    child_process child;

    void SetUp() override {
        if (!getenv("DISPLAY") || !getenv("ZV_WINE_BUILD_DIR"))
            GTEST_SKIP() << "no X display or no Windows build: run through tools/test-windows";
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr);
        XSetErrorHandler(ignore_x_errors);
    }
    void TearDown() override {
        if (child.pid > 0) wait_for_exit(child, 1);
        if (dpy) XCloseDisplay(dpy);
    }

    // The tool's window at (0, 0), read until it shows want or the time is up; what it showed last.
    std::vector<std::string> read_tool_window(Window w, const std::vector<std::string> &want) {
        XMoveWindow(dpy, w, 0, 0);
        XSync(dpy, False);
        EXPECT_TRUE(wait_for_size(dpy, w, 800, 600, kWineTimeoutMs));
        std::vector<std::string> expected = screen_rows(want);
        expected.resize(37, std::string(100, ' '));
        std::vector<std::string> rows;
        poll_until(
            [&] {
                rows = window_text(dpy, w);
                return rows == expected;
            },
            kWineTimeoutMs);
        return rows;
    }

    // Starts avgcolor.exe on these arguments, expects want in its window, then a key ends it with 0.
    void expect_screen_then_key(const std::vector<std::string> &args, const std::vector<std::string> &want) {
        child.pid = spawn_tool(args);
        ASSERT_GT(child.pid, 0);
        Window w = find_window_by_name(dpy, "Untitled", kWineTimeoutMs);
        ASSERT_NE(w, 0u) << "no window";
        std::vector<std::string> expected = screen_rows(want);
        expected.resize(37, std::string(100, ' '));
        std::vector<std::string> rows = read_tool_window(w, want);
        EXPECT_EQ(rows, expected) << "shown:\n" << join_rows(rows) << "expected:\n" << join_rows(expected);
        ASSERT_TRUE(focus_window(dpy, w, kWineTimeoutMs));
        tap_key(dpy, XK_space);
        EXPECT_EQ(wait_for_exit(child, kWineTimeoutMs), 0);
        child = child_process{};
    }
};

TEST_F(WineTest, DroppedPngShowsTheReportAndAKeyEndsWithZero) {
    // Channels that change along both axes, so a swapped channel or a lost row changes the sums.
    const int width = 64, height = 48;
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            rgba.insert(rgba.end(), {uint8_t(x * 7 + y), uint8_t(y * 3), 0x40, 0xFF});
    char pattern[] = "/tmp/avgcolor-wine-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string file = std::string(pattern) + "/picture.png";
    ASSERT_TRUE(stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4));
    const std::string path = windows_path(file);
    expect_screen_then_key({path}, report_lines(path, width, height, sums_of_rgba(rgba)));
    std::filesystem::remove_all(pattern);
}

TEST_F(WineTest, WithoutAnImageAsksForADrop) {
    const std::vector<std::string> want = no_path_lines();
    EXPECT_EQ(want[0], "Drag and drop an image file onto this EXE.");
    expect_screen_then_key({}, want);
}

// The events probe raises error 258 in a statement; its box titles the program by its file name, which
// on Windows ends in .exe.
struct WineErrorBox : WineTest {
    std::string seen;

    bool reported(const std::string &line) {
        pollfd p{child.out_fd, POLLIN, 0};
        char buffer[512];
        while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            ssize_t n = read(child.out_fd, buffer, sizeof buffer);
            if (n <= 0) break;
            seen.append(buffer, size_t(n));
        }
        return seen.find(line) != std::string::npos;
    }
    // The box's answer through its keys, as a user gives it: Return for the default Yes, N for No (a
    // Windows Yes/No box has no Escape).
    int answer_box(KeySym key) {
        child = spawn_program(EVENTS_PROBE, {"ZV_PROBE=error"});
        EXPECT_GT(child.pid, 0);
        const char *title = "Unhandled Error #258 - events_probe.exe";
        Window box = find_window_by_name(dpy, title, kWineTimeoutMs);
        EXPECT_NE(box, 0u) << "no box titled \"" << title << "\"";
        if (!box) return -2;
        EXPECT_NE(find_window_by_name(dpy, "Untitled", 0), 0u) << "the program's window went";
        EXPECT_FALSE(reported("continued=1")) << "the program went on while the box was open";
        // A key that reaches the box before Wine has given its dialog the focus of a button is lost,
        // so the key is pressed again while the box stays up (at most once a second).
        bool answered = poll_until(
            [&] {
                if (focus_window(dpy, box, 1000)) tap_key(dpy, key);
                return poll_until([&] { return find_window_by_name(dpy, title, 0) == 0; }, 1000);
            },
            kWineTimeoutMs);
        EXPECT_TRUE(answered) << "the box did not take its answer";
        int code = wait_for_exit(child, kWineTimeoutMs);
        reported("");
        seen += read_all(child.out_fd);
        read_all(child.err_fd);
        child = child_process{};
        return code;
    }
};

TEST_F(WineErrorBox, YesGoesOnWithTheNextStatement) {
    EXPECT_EQ(answer_box(XK_Return), 0);
    EXPECT_NE(seen.find("continued=1"), std::string::npos) << seen;
    EXPECT_NE(seen.find("pending=0"), std::string::npos) << seen;
}

TEST_F(WineErrorBox, NoEndsTheProgramWithZero) {
    EXPECT_EQ(answer_box(XK_n), 0);
    EXPECT_EQ(seen.find("continued="), std::string::npos) << seen;
}

} // namespace
