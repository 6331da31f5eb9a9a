// The tool end to end: the built avgcolor on images written here or taken from the fixtures, its window
// read back as text and compared with the report expected from the pixels, then a key press (or a close
// request while it computes) and the exit code.
// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "tests/support/decoder_fixtures.h"

#include "tests/e2e/tool_window.h"
#include "tests/window/x11_helpers.h"

#include <X11/keysym.h>

// stb_image's declarations; the runtime library holds its implementation.
#include <stb/stb_image.h>
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using decoder_fixtures::read_netpbm;
using decoder_fixtures::rgba_image;

namespace {

class ReportTest : public ::testing::Test {
  protected:
    static std::string dir;

    static void SetUpTestSuite() {
        char name[] = "/tmp/avgcolor-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    static void TearDownTestSuite() {
        std::string command = "rm -rf '" + dir + "'";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
    }

    void SetUp() override {
        dpy = XOpenDisplay(nullptr);
        if (!dpy) GTEST_SKIP() << "no X display";
    }
    void TearDown() override {
        if (pid > 0) wait_for_child(pid, 1);
        if (dpy) XCloseDisplay(dpy);
    }

    // Writes a PNG of these RGBA pixels into the test's directory.
    static std::string write_png(const std::string &name, const rgba_image &im) {
        std::string path = dir + "/" + name;
        EXPECT_TRUE(stbi_write_png(path.c_str(), im.width, im.height, 4, im.pixels.data(), im.width * 4));
        return path;
    }

    // Starts the tool, brings its window to (0, 0) at 800 x 600 and reads it until it shows want (or the
    // time is up); returns what it showed last.
    std::vector<std::string> start_and_read(const std::vector<std::string> &args,
                                            const std::vector<std::string> &want) {
        pid = spawn_tool(args);
        EXPECT_GT(pid, 0);
        win = find_window_by_name(dpy, "Untitled", kTimeoutMs);
        EXPECT_NE(win, Window(0)) << "no window";
        if (!win) return {};
        XMoveWindow(dpy, win, 0, 0);
        XSync(dpy, False);
        EXPECT_TRUE(wait_for_size(dpy, win, 800, 600, kTimeoutMs));
        std::vector<std::string> expected = screen_rows(want);
        expected.resize(37, std::string(100, ' '));
        std::vector<std::string> rows;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
        do {
            rows = window_text(dpy, win);
            if (rows == expected) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < deadline);
        return rows;
    }

    // Shows want, then a key press ends the tool with exit code 0.
    void expect_screen_then_key(const std::vector<std::string> &args, const std::vector<std::string> &want) {
        std::vector<std::string> expected = screen_rows(want);
        expected.resize(37, std::string(100, ' '));
        std::vector<std::string> rows = start_and_read(args, want);
        EXPECT_EQ(rows, expected) << "shown:\n" << join_rows(rows) << "expected:\n" << join_rows(expected);
        if (!win) return;
        ASSERT_TRUE(focus_window(dpy, win, kTimeoutMs));
        tap_key(dpy, XK_space);
        EXPECT_EQ(wait_for_child(pid, kTimeoutMs), 0);
        pid = -1;
    }

    Display *dpy = nullptr;
    Window win = 0;
    pid_t pid = -1;
};

std::string ReportTest::dir;

rgba_image solid(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    rgba_image im{width, height, {}};
    for (int64_t i = 0; i < int64_t(width) * height; i++) im.pixels.insert(im.pixels.end(), {r, g, b, a});
    return im;
}

// Distinct channels that change along both axes, so that a swapped channel, a lost row or a transposed
// picture all change the sums.
rgba_image picture(int32_t width, int32_t height) {
    rgba_image im{width, height, {}};
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < width; x++)
            im.pixels.insert(im.pixels.end(), {uint8_t(x * 7 + y), uint8_t(y * 3), uint8_t((x ^ y) & 0xF0),
                                               uint8_t(x & 0xFF)});
    return im;
}

std::vector<std::string> expected_report(const std::string &path, const rgba_image &im) {
    return report_lines(path, im.width, im.height, sums_of_rgba(im.pixels));
}

TEST_F(ReportTest, OnePixelOf804020ShowsItsChannels) {
    std::string path = write_png("one.png", solid(1, 1, 0x80, 0x40, 0x20, 0xFF));
    std::vector<std::string> want = expected_report(path, solid(1, 1, 0x80, 0x40, 0x20, 0xFF));
    // The texts themselves, beside the ones built from the rules.
    EXPECT_EQ(want[3], "Dimensions:  1  x  1 ");
    EXPECT_EQ(want[7], "R =  128 ");
    EXPECT_EQ(want[8], "G =  64 ");
    EXPECT_EQ(want[9], "B =  32 ");
    EXPECT_EQ(want[10], "Intensity =  74.66666666666667 ");
    EXPECT_EQ(want[13], "R =  .5019607843137255 ");
    EXPECT_EQ(want[15], "B =  .1254901960784314 ");
    expect_screen_then_key({path}, want);
}

TEST_F(ReportTest, ReportsTheAveragesOfEachFormat) {
    struct format_case {
        const char *name;
        // The image, and the file of its pixels: empty for an image written here, "stb" for a lossy
        // file whose pixels are stb_image's own decode (other decoders differ in their last bits).
        std::string file, truth;
        rgba_image pixels;
    };
    const std::string formats = std::string(ZV_FIXTURES) + "/formats/";
    format_case cases[] = {
        {"transparent red counts as red", "red_clear.png", "", solid(1, 1, 255, 0, 0, 0)},
        {"640 x 480 picture", "picture.png", "", picture(640, 480)},
        {"odd size", "odd.png", "", picture(37, 3)},
        {"16-bit PNG", formats + "png_16bit.png", formats + "png_16bit.pam", {}},
        {"palette PNG", formats + "png_palette.png", formats + "png_palette.pam", {}},
        {"interlaced PNG", formats + "png_interlaced.png", formats + "png_interlaced.pam", {}},
        {"progressive JPEG", formats + "jpeg_progressive.jpg", "stb", {}},
        {"QOI", formats + "qoi_rgba.qoi", formats + "qoi_rgba.pam", {}},
        {"SVG", formats + "svg_inkscape.svg", formats + "svg_inkscape.pam", {}},
        {"PCX", std::string(ZV_FIXTURES) + "/pcx/rgb_24.pcx", std::string(ZV_FIXTURES) + "/pcx/rgb.ppm", {}},
        {"ICO",
         std::string(ZV_FIXTURES) + "/ico/rgba32.ico",
         std::string(ZV_FIXTURES) + "/ico/rgba32.pam",
         {}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.file;
        if (c.truth.empty()) {
            path = write_png(c.file, c.pixels);
        } else if (c.truth == "stb") {
            int w = 0, h = 0, n = 0;
            uint8_t *p = stbi_load(path.c_str(), &w, &h, &n, 4);
            ASSERT_NE(p, nullptr);
            c.pixels = {w, h, std::vector<uint8_t>(p, p + size_t(w) * h * 4)};
            stbi_image_free(p);
        } else {
            c.pixels = read_netpbm(c.truth);
        }
        expect_screen_then_key({path}, expected_report(path, c.pixels));
        if (HasFatalFailure()) return;
    }
}

TEST_F(ReportTest, DimensionsLineKeepsItsSpaces) {
    std::vector<std::string> want = expected_report("x", picture(640, 480));
    EXPECT_EQ(want[3], "Dimensions:  640  x  480 ");
    EXPECT_EQ(want[4], "Pixels:  307200 ");
}

TEST_F(ReportTest, CommandLineForms) {
    rgba_image im = picture(5, 4);
    std::string spaced_dir = dir + "/a b  c";
    ASSERT_EQ(mkdir(spaced_dir.c_str(), 0700), 0);
    std::string spaced = write_png("a b  c/x y.png", im);
    // Deeper than one screen line: the path wraps at the 100th column.
    std::string long_dir = dir + "/" + std::string(90, 'd');
    ASSERT_EQ(mkdir(long_dir.c_str(), 0700), 0);
    std::string long_path = write_png(std::string(90, 'd') + "/" + std::string(30, 'p') + ".png", im);
    std::string plain = write_png("plain.png", im);
    struct command_case {
        const char *name;
        std::vector<std::string> args;
        std::vector<std::string> want;
    } cases[] = {
        {"no argument", {}, no_path_lines()},
        {"only spaces", {"   "}, no_path_lines()},
        {"surrounding double quotes", {"\"" + plain + "\""}, expected_report(plain, im)},
        {"a quote at one end only", {"\"" + plain}, load_failed_lines("\"" + plain)},
        {"spaces inside, one argument", {spaced}, expected_report(spaced, im)},
        {"arguments joined with single spaces",
         {dir + "/a", "b", "", "c/x", "y.png"},
         expected_report(spaced, im)},
        {"longer than a line", {long_path}, expected_report(long_path, im)},
        {"surrounding spaces are kept", {" " + plain}, load_failed_lines(" " + plain)},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        expect_screen_then_key(c.args, c.want);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(long_path.size(), 100u);
}

TEST_F(ReportTest, LoadFailuresNameThePath) {
    std::string not_image = dir + "/notes.png";
    std::ofstream(not_image) << "not an image\n";
    std::string missing = dir + "/missing.png";
    // A PNG cut off inside its pixel data, and a folder.
    std::string whole = write_png("whole.png", picture(64, 64));
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string truncated = dir + "/truncated.png";
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    for (const std::string &path : {missing, not_image, truncated, dir}) {
        SCOPED_TRACE(path);
        expect_screen_then_key({path}, load_failed_lines(path));
        if (HasFatalFailure()) return;
    }
}

// A close request while the tool sums a large image ends it at its next statement boundary, without
// the report and without a key.
TEST_F(ReportTest, CloseRequestsWhileComputingEndWithCodeZero) {
    // A 24-bit BMP of 6000 x 6000 writes quickly and takes the tool a while to load and sum.
    std::string path = dir + "/large.bmp";
    {
        const int32_t w = 6000, h = 6000;
        rgba_image row = picture(w, 1);
        std::vector<uint8_t> line;
        for (int32_t x = 0; x < w; x++)
            line.insert(line.end(), {row.pixels[x * 4 + 2], row.pixels[x * 4 + 1], row.pixels[x * 4]});
        decoder_fixtures::byte_builder header;
        const uint32_t image_bytes = uint32_t(line.size()) * h;
        header.u8('B').u8('M').u32(54 + image_bytes).u32(0).u32(54);
        header.u32(40).u32(w).u32(h).u16(1).u16(24).u32(0).u32(image_bytes).u32(2835).u32(2835).u32(0).u32(0);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char *>(header.bytes.data()), std::streamsize(header.bytes.size()));
        for (int32_t y = 0; y < h; y++)
            out.write(reinterpret_cast<const char *>(line.data()), std::streamsize(line.size()));
    }
    struct close_case {
        const char *name;
        KeySym modifier, key;
    } cases[] = {{"Ctrl+Break", XK_Control_L, XK_Pause}, {"Alt+F4", XK_Alt_L, XK_F4}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        pid = spawn_tool({path});
        ASSERT_GT(pid, 0);
        win = find_window_by_name(dpy, "Untitled", kTimeoutMs);
        ASSERT_NE(win, Window(0));
        XMoveWindow(dpy, win, 0, 0);
        XSync(dpy, False);
        // 800 x 600 once the program made its screen; the image is being loaded and summed after that.
        ASSERT_TRUE(wait_for_size(dpy, win, 800, 600, kTimeoutMs));
        ASSERT_TRUE(focus_window(dpy, win, kTimeoutMs));
        fake_key(dpy, c.modifier, true);
        tap_key(dpy, c.key);
        fake_key(dpy, c.modifier, false);
        EXPECT_EQ(wait_for_child(pid, kTimeoutMs), 0);
        pid = -1;
    }
}

// The tool's own routine raising an error: its 800 x 600 screen cannot be allocated (a preloaded shim
// fails that one allocation), so making it the screen at line 24 raises error 258. The box names the
// line; Yes goes on, and the report appears on the screen the routine still has, the 80 x 25 text
// screen; No ends the tool with 0.
struct ScreenAllocationFails : ReportTest {
    std::string path;
    void SetUp() override {
        ReportTest::SetUp();
        if (!dpy) return;
        path = write_png("fails.png", solid(3, 2, 0x80, 0x40, 0x20, 0xFF));
    }
    // Starts the tool with the shim; extra environment entries are set for it alone.
    void start(const std::vector<std::pair<std::string, std::string>> &extra = {}) {
        const char *asan = getenv("ASAN_OPTIONS");
        std::vector<std::pair<std::string, std::string>> env = {
            {"LD_PRELOAD", FAIL_ALLOC_SHIM},
            {"ZV_FAIL_CALLOC_BYTES", "1920000"},
            // The shim comes ahead of the sanitizer's runtime in the load order.
            {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0:detect_leaks=0"}};
        env.insert(env.end(), extra.begin(), extra.end());
        std::vector<std::string> saved;
        for (auto &e : env) {
            const char *old = getenv(e.first.c_str());
            saved.push_back(old ? std::string("=") + old : "");
            setenv(e.first.c_str(), e.second.c_str(), 1);
        }
        pid = spawn_tool({path});
        for (size_t i = 0; i < env.size(); i++) {
            if (saved[i].empty())
                unsetenv(env[i].first.c_str());
            else
                setenv(env[i].first.c_str(), saved[i].c_str() + 1, 1);
        }
        ASSERT_GT(pid, 0);
    }
    // The 80 x 25 text screen after the report: printing scrolls rows 1 to 24 (the last row is outside
    // the text view), so the report's first line is gone, the cursor stands on an empty row 24, and row
    // 25 stays blank.
    std::vector<std::string> text_screen_rows() {
        std::vector<std::string> rows = screen_rows(
            report_lines(path, 3, 2, sums_of_rgba(solid(3, 2, 0x80, 0x40, 0x20, 0xFF).pixels)), 80);
        rows.emplace_back(80, ' ');
        if (rows.size() > 24) rows.erase(rows.begin(), rows.end() - 24);
        rows.resize(25, std::string(80, ' '));
        return rows;
    }
};

TEST_F(ScreenAllocationFails, TheBoxNamesLine24) {
    // Without a box GTK can open (no Wayland display to be had), the box's title and text go to
    // standard error and its default, Yes, answers.
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const int saved_err = dup(2);
    dup2(err[1], 2);
    start({{"GDK_BACKEND", "wayland"}, {"WAYLAND_DISPLAY", "no-such-display"}});
    dup2(saved_err, 2);
    close(saved_err);
    close(err[1]);
    win = find_window_by_name(dpy, "Untitled", kTimeoutMs);
    ASSERT_NE(win, Window(0));
    ASSERT_TRUE(focus_window(dpy, win, kTimeoutMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    tap_key(dpy, XK_space);
    EXPECT_EQ(wait_for_child(pid, kTimeoutMs), 0);
    pid = -1;
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(err[0]);
    EXPECT_NE(
        text.find("Unhandled Error #258 - avgcolor: Line: 24 (in main module)\nInvalid handle\nContinue?\n"),
        std::string::npos)
        << text;
}

TEST_F(ScreenAllocationFails, YesShowsTheReportOnTheTextScreen) {
    start();
    Window box = find_window_by_name(dpy, "Unhandled Error #258 - avgcolor", kTimeoutMs);
    ASSERT_NE(box, Window(0)) << "no box titled \"Unhandled Error #258 - avgcolor\"";
    win = find_window_by_name(dpy, "Untitled", 0);
    ASSERT_NE(win, Window(0));
    ASSERT_TRUE(focus_window(dpy, box, kTimeoutMs));
    tap_key(dpy, XK_Return);
    XMoveWindow(dpy, win, 0, 0);
    XSync(dpy, False);
    const std::vector<std::string> expected = text_screen_rows();
    std::vector<std::string> rows;
    ASSERT_TRUE(poll_until([&] {
        rows = window_text(dpy, win, 80, 25);
        return rows == expected;
    })) << "shown:\n"
        << join_rows(rows) << "expected:\n"
        << join_rows(expected);
    ASSERT_TRUE(focus_window(dpy, win, kTimeoutMs));
    tap_key(dpy, XK_space);
    EXPECT_EQ(wait_for_child(pid, kTimeoutMs), 0);
    pid = -1;
}

TEST_F(ScreenAllocationFails, NoEndsWithZero) {
    start();
    Window box = find_window_by_name(dpy, "Unhandled Error #258 - avgcolor", kTimeoutMs);
    ASSERT_NE(box, Window(0)) << "no box titled \"Unhandled Error #258 - avgcolor\"";
    ASSERT_TRUE(focus_window(dpy, box, kTimeoutMs));
    tap_key(dpy, XK_Escape);
    EXPECT_EQ(wait_for_child(pid, kTimeoutMs), 0);
    pid = -1;
}

} // namespace
