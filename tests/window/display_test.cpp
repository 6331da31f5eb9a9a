// The picture in a real window: the display probe builds a screen, and the window is read back pixel by
// pixel and compared with the picture composed here from the glyph tables and palettes, or placed and
// scaled here by the placement rule (full screen, automatic scaling).
// gtest before Xlib: Xlib's None and Bool macros break gtest's templates.
#include <gtest/gtest.h>

#include "libzv/text/glyph_tables.h"
#include "libzv/video/palettes.h"
#include "tests/support/decoder_fixtures.h"
#include "tests/window/display_scenes.h"
#include "tests/window/probe_pacing.h"
#include "x11_helpers.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using picture = window_picture;

// The sixteen text colours, written out here rather than taken from the runtime's palettes.
constexpr uint32_t kTextColours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                       0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                       0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

picture expected_text_screen() {
    // Cells of the 80 x 25 screen: character and colours; spaces on black elsewhere.
    struct cell {
        uint8_t c = ' ';
        int fg = 7, bg = 0;
    };
    std::vector<cell> cells(80 * 25);
    for (const text_item &t : kTextItems) {
        int col = t.column - 1;
        for (const char *s = t.text; *s; s++, col++)
            cells[size_t(t.row - 1) * 80 + col] = {uint8_t(*s), t.foreground, t.background};
    }
    picture p{640, 400, std::vector<uint32_t>(640 * 400)};
    for (int row = 0; row < 25; row++)
        for (int col = 0; col < 80; col++) {
            const cell &c = cells[size_t(row) * 80 + col];
            for (int y = 0; y < 16; y++)
                for (int x = 0; x < 8; x++) {
                    bool ink = glyph_bits_8x16[c.c][y] & (0x80 >> x);
                    p.rgb[size_t(row * 16 + y) * 640 + col * 8 + x] = kTextColours[ink ? c.fg : c.bg];
                }
        }
    return p;
}

picture expected_from(int width, int height, uint32_t (*colour)(int, int)) {
    picture p{width, height, std::vector<uint32_t>(size_t(width) * height)};
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) p.rgb[size_t(y) * width + x] = colour(x, y) & 0xFFFFFF;
    return p;
}

uint32_t no_colour(int, int) {
    return 0;
}
uint32_t white_colour(int, int) {
    return 0xFFFFFF;
}

// ---- a model of where the screen lands in the window and how its pixels are sampled ----

enum class placement {
    one_to_one,    // the frame 1:1 at the top-left, cut off or with black around
    stretched,     // the frame stretched over the whole window
    square_pixels, // the frame scaled by one factor, centred, black bars on two sides
};

// One axis of nearest sampling: the frame pixel that window pixel p shows when frame_size frame pixels
// are drawn over size window pixels from start, with texture coordinates 0.01 inside the first and last
// frame pixel. -1 outside; -2 where the pixel centre falls so near an edge between frame pixels that the
// GL's rounding may take either (the test's sizes avoid that).
int texel_at(int p, int start, int size, int frame_size) {
    if (p < start || p >= start + size) return -1;
    const double s = 0.01 + (frame_size - 0.02) * (p + 0.5 - start) / size;
    if (std::fabs(s - std::round(s)) < 1e-3) return -2;
    return int(std::floor(s));
}

// The picture of a fw x fh frame coloured by colour in a ww x wh window. The rectangle follows the
// placement rule: the whole window when stretched; with square pixels, the integer part of the window's
// other side times (or over) the frame's aspect, centred by integer halves, where the aspects differ.
picture placed(int fw, int fh, uint32_t (*colour)(int, int), int ww, int wh, placement how) {
    int x1 = 0, y1 = 0, w = fw, h = fh;
    if (how != placement::one_to_one && !(fw == ww && fh == wh)) {
        w = ww;
        h = wh;
        const float window_aspect = float(ww) / float(wh), frame_aspect = float(fw) / float(fh);
        if (how == placement::square_pixels && window_aspect > frame_aspect) {
            w = int(float(wh) * frame_aspect);
            x1 = ww / 2 - w / 2;
        } else if (how == placement::square_pixels && window_aspect < frame_aspect) {
            h = int(float(ww) / frame_aspect);
            y1 = wh / 2 - h / 2;
        }
    }
    picture p{ww, wh, std::vector<uint32_t>(size_t(ww) * wh)};
    for (int y = 0; y < wh; y++)
        for (int x = 0; x < ww; x++) {
            const int tx = texel_at(x, x1, w, fw), ty = texel_at(y, y1, h, fh);
            uint32_t c = 0; // the cleared window, and the bars
            if (tx == -2 || ty == -2)
                c = kAnyColour;
            else if (tx >= 0 && ty >= 0)
                c = colour(tx, ty) & 0xFFFFFF;
            p.rgb[size_t(y) * ww + x] = c;
        }
    return p;
}

// Polls the window until at least a quarter of its pixels differ from sharp while every pixel outside
// the screen's rectangle (black in area) stays black: the picture is drawn smoothly. Returns what it saw
// last ("" on success).
std::string wait_for_smoothing(Display *dpy, Window w, const picture &sharp, const picture &area,
                               int timeout_ms) {
    std::string last = "window never had the expected size";
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
        const picture got = capture_window_picture(dpy, w, sharp.width, sharp.height);
        if (got.width == sharp.width) {
            size_t changed = 0, bars_lit = 0;
            for (size_t i = 0; i < sharp.rgb.size(); i++) {
                changed += got.rgb[i] != sharp.rgb[i];
                bars_lit += area.rgb[i] == 0 && got.rgb[i] != 0;
            }
            if (changed >= sharp.rgb.size() / 4 && bars_lit == 0) return "";
            last = std::to_string(changed) + " pixels differ from the sharp picture, " +
                   std::to_string(bars_lit) + " of the bars lit";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < until);
    return last;
}

// The number after "key=" in the probe's reports, -1 when it is not there.
long long reported(const std::string &out, const std::string &key) {
    const size_t at = out.find(key + "=");
    return at == std::string::npos ? -1 : atoll(out.c_str() + at + key.size() + 1);
}

struct DisplayWindowTest : ::testing::Test {
    Display *dpy = nullptr;
    child_process child;
    Window window = 0;
    go_directory go_dir;

    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display: run through tools/test, which starts Xvfb";
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr) << "cannot open display " << getenv("DISPLAY");
        XSetErrorHandler(ignore_x_errors);
        ASSERT_TRUE(go_dir.create());
    }
    void TearDown() override {
        if (window) send_delete_window(dpy, window);
        if (child.pid > 0) {
            EXPECT_EQ(wait_for_exit(child, kTimeoutMs), 0);
        }
        if (dpy) XCloseDisplay(dpy);
    }
    // Starts the probe on a scenario, waits for its window and its "ready" line, and brings the window
    // fully on screen (without a window manager it sits at (-1, -1)).
    void start(const char *scenario, int width, int height, const std::string &image = "") {
        const char *asan = getenv("ASAN_OPTIONS");
        child = spawn_program(DISPLAY_PROBE,
                              {std::string("ZV_PROBE=") + scenario, "ZV_IMAGE=" + image, go_dir.env(),
                               std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"});
        window = find_window_by_name(dpy, "Untitled", kTimeoutMs);
        ASSERT_NE(window, 0u);
        XMoveWindow(dpy, window, 0, 0);
        XSync(dpy, False);
        ASSERT_TRUE(wait_for_size(dpy, window, width, height, kTimeoutMs));
    }
    // Closes the window and returns everything the probe reported, once it has ended with code 0.
    std::string finish() {
        send_delete_window(dpy, window);
        window = 0;
        EXPECT_EQ(wait_for_exit(child, kTimeoutMs), 0);
        std::string out = read_all(child.out_fd);
        read_all(child.err_fd);
        child = child_process{};
        return out;
    }
    int screen_width() { return DisplayWidth(dpy, DefaultScreen(dpy)); }
    int screen_height() { return DisplayHeight(dpy, DefaultScreen(dpy)); }
};

TEST_F(DisplayWindowTest, StartUpTextScreenShowsEveryCellAt640x400) {
    start("text", 640, 400);
    EXPECT_EQ(wait_for_window_picture(dpy, window, expected_text_screen(), kTimeoutMs), "");
}

TEST_F(DisplayWindowTest, ThirtyTwoBitScreenGrowsTheWindowAndShowsEveryPixel) {
    start("pattern32", 800, 600);
    EXPECT_EQ(wait_for_window_picture(dpy, window, expected_from(800, 600, pattern32), kTimeoutMs), "");
}

TEST_F(DisplayWindowTest, WindowResizedFromOutsideSpringsBackToTheFrame) {
    start("pattern32", 800, 600);
    ASSERT_EQ(wait_for_window_picture(dpy, window, expected_from(800, 600, pattern32), kTimeoutMs), "");
    XResizeWindow(dpy, window, 900, 700);
    XSync(dpy, False);
    EXPECT_TRUE(wait_for_size(dpy, window, 800, 600, kTimeoutMs));
    EXPECT_EQ(wait_for_window_picture(dpy, window, expected_from(800, 600, pattern32), kTimeoutMs), "");
}

// With automatic display off nothing new is drawn, yet a window uncovered by another shows its frame
// again: nothing else keeps the window's pixels without a compositor.
TEST_F(DisplayWindowTest, UncoveredWindowShowsItsFrameAgainWithoutNewFrames) {
    start("still", 800, 600);
    const picture want = expected_from(800, 600, pattern32);
    ASSERT_EQ(wait_for_window_picture(dpy, window, want, kTimeoutMs), "");
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(dpy, DefaultScreen(dpy));
    Window cover = XCreateWindow(dpy, DefaultRootWindow(dpy), 100, 100, 300, 200, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(dpy, cover);
    XSync(dpy, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    XDestroyWindow(dpy, cover);
    XSync(dpy, False);
    EXPECT_EQ(wait_for_window_picture(dpy, window, want, kTimeoutMs), "");
}

// A loaded file as a hardware image, put over the screen at twice its size: nearest sampling repeats
// each of its pixels in a 2 x 2 block.
TEST_F(DisplayWindowTest, HardwareImageFromAFileShowsOverTheScreen) {
    const std::string file = std::string(ZV_FIXTURES) + "/formats/bmp_24bit";
    start("hardware", 800, 600, file + ".bmp");
    decoder_fixtures::rgba_image truth = decoder_fixtures::read_netpbm(file + ".pam");
    ASSERT_GT(truth.width, 0);
    picture want = expected_from(800, 600, pattern32);
    for (int y = 0; y < 2 * truth.height; y++)
        for (int x = 0; x < 2 * truth.width; x++) {
            const uint8_t *p = &truth.pixels[(size_t(y / 2) * truth.width + x / 2) * 4];
            want.rgb[size_t(50 + y) * 800 + 100 + x] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    EXPECT_EQ(wait_for_window_picture(dpy, window, want, kTimeoutMs), "");
}

// A hardware image's own blending switch, which its puts use: the image put with blending off shows its
// colour as stored, the one put as made is blended by its alpha over the screen.
TEST_F(DisplayWindowTest, HardwareImageWithBlendingOffIsPutUnblended) {
    start("blending", 800, 600);
    std::string out;
    ASSERT_TRUE(wait_for_report(child, out, "ready", kTimeoutMs)) << out;
    EXPECT_NE(out.find("dontblend_error=0\n"), std::string::npos) << out;
    picture want = expected_from(800, 600, [](int, int) { return kBlendBackground; });
    // Half of red (255) over blue (255): red 255 x 128 / 255, blue 255 x 127 / 255.
    const uint32_t blended = 0x80007F, unblended = kHalfRed & 0xFFFFFF;
    for (int y = kBlendY; y < kBlendY + kBlendSide; y++)
        for (int x = 0; x < kBlendSide; x++) {
            want.rgb[size_t(y) * 800 + kBlendedX + x] = blended;
            want.rgb[size_t(y) * 800 + kUnblendedX + x] = unblended;
        }
    EXPECT_EQ(wait_for_window_picture(dpy, window, want, kTimeoutMs), "");
}

// The runtime's letterbox bars take the slot of a hardware image the program freed: freeing that stale
// handle again is error 258, and the bars stay black, also once the program's next image exists.
TEST_F(DisplayWindowTest, AStaleHardwareHandleNeverReachesTheLetterboxBars) {
    start("letterbox", 640, 400);
    std::string out;
    ASSERT_TRUE(wait_for_report(child, out, "ready", kTimeoutMs)) << out;
    for (const char *line : {"slot_taken=1\n", "second_free_error=258\n", "red_slot_differs=1\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    const int sw = DisplayWidth(dpy, DefaultScreen(dpy)), sh = DisplayHeight(dpy, DefaultScreen(dpy));
    ASSERT_TRUE(wait_for_size(dpy, window, sw, sh, kTimeoutMs));
    // The 640 x 400 screen with square pixels, centred; the bars fill the rest of the window.
    const float wa = float(sw) / float(sh), sa = 640.0f / 400.0f;
    int x1 = 0, y1 = 0, x2 = sw - 1, y2 = sh - 1;
    if (wa > sa) {
        const int width = int(float(sh) * sa);
        x1 = sw / 2 - width / 2;
        x2 = x1 + width - 1;
    } else {
        const int height = int(float(sw) / sa);
        y1 = sh / 2 - height / 2;
        y2 = y1 + height - 1;
    }
    const picture p = capture_window_picture(dpy, window, sw, sh);
    ASSERT_EQ(p.width, sw);
    int bar = 0, lit = 0;
    for (int y = 0; y < sh; y++)
        for (int x = 0; x < sw; x++)
            if (x < x1 || x > x2 || y < y1 || y > y2) bar++, lit += p.at(x, y) != 0;
    EXPECT_GT(bar, 0) << "the screen fills the window: no bars to look at";
    EXPECT_EQ(lit, 0) << "of " << bar << " bar pixels";
}

TEST_F(DisplayWindowTest, Mode13ScreenShowsThroughItsPalette) {
    start("mode13", 320, 200);
    picture want = expected_from(320, 200, [](int x, int y) { return vga_default_palette[pattern13(x, y)]; });
    EXPECT_EQ(wait_for_window_picture(dpy, window, want, kTimeoutMs), "");
}

// Hundreds of screen changes while frames are built: every picture read meanwhile shows one whole
// screen's colour (or the black outside a smaller frame), never a page caught half replaced.
TEST_F(DisplayWindowTest, ScreenChangesWhileFramesAreBuiltNeverShowATornFrame) {
    start("stress", 640, 400);
    const std::set<uint32_t> allowed = {0x000000, vga_default_palette[4] & 0xFFFFFF, kStressBlue & 0xFFFFFF,
                                        kTextColours[2]};
    int reads = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    std::string out;
    while (std::chrono::steady_clock::now() < until) {
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy, window, &a)) {
            picture p = capture_window_picture(dpy, window, std::min(a.width, 800), std::min(a.height, 600));
            for (uint32_t c : p.rgb)
                ASSERT_TRUE(allowed.count(c)) << "colour " << std::hex << c << " after " << reads;
            reads++;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (out.find("done=1") != std::string::npos) break;
        pollfd pfd{child.out_fd, POLLIN, 0};
        char buf[256];
        ssize_t n = poll(&pfd, 1, 0) == 1 ? read(child.out_fd, buf, sizeof buf) : 0;
        if (n > 0) out.append(buf, size_t(n));
    }
    EXPECT_NE(out.find("done=1"), std::string::npos);
    EXPECT_EQ(wait_for_window_picture(
                  dpy, window, expected_from(800, 600, [](int, int) { return kStressBlue; }), kTimeoutMs),
              "");
}

// The layer order changes the picture of a screen that builds no new frame: the software screen hidden
// (only the empty hardware layer draws), shown again, the custom-GL layer alone and behind the others.
// A screen made while the software screen is hidden shows once it is drawn again, not the one before.
TEST_F(DisplayWindowTest, LayerOrderHidesAndShowsAStaticScreen) {
    start("layers", 800, 600);
    const picture shown = expected_from(800, 600, pattern32), black = expected_from(800, 600, no_colour);
    const picture green = expected_from(800, 600, [](int, int) { return kLayersGreen; });
    const struct {
        const char *step;
        const picture &want;
    } steps[] = {
        {nullptr, shown},           {"hide", black},       {"show", shown},       {"glrender_only", black},
        {"glrender_behind", shown}, {"hide_again", black}, {"new_screen", green},
    };
    for (const auto &s : steps) {
        if (s.step) go_dir.go(s.step);
        EXPECT_EQ(wait_for_window_picture(dpy, window, s.want, kTimeoutMs), "")
            << (s.step ? s.step : "start");
    }
    const std::string out = finish();
    EXPECT_EQ(reported(out, "taken_while_hidden"), 1) << out;
}

// A static screen costs no draws: none while nothing happens, none while the program sets the layer
// order and scaling it has already. (Each draw redraws and swaps the whole window.)
TEST_F(DisplayWindowTest, AStaticScreenIsNotDrawnAgainWhileNothingChanges) {
    start("quiet", 800, 600);
    EXPECT_EQ(wait_for_exit(child, kTimeoutMs), 0);
    const std::string out = read_all(child.out_fd);
    read_all(child.err_fd);
    child = child_process{};
    window = 0;
    // A stray expose may draw once; a redraw on every idle tick or display pass would give dozens.
    EXPECT_GE(reported(out, "quiet_draws"), 0) << out;
    EXPECT_LE(reported(out, "quiet_draws"), 2) << out;
    EXPECT_GE(reported(out, "repeated_settings_draws"), 0) << out;
    EXPECT_LE(reported(out, "repeated_settings_draws"), 2) << out;
}

// Full screen stretched and with square pixels, read back whole and compared pixel for pixel with the
// placement and nearest sampling modelled here; smoothing shows and goes without a new frame; the
// window comes back to the frame's size.
TEST_F(DisplayWindowTest, FullScreenPictureIsStretchedOrLetterboxedPixelForPixel) {
    start("fullscreen_picture", kTallWidth, kTallHeight);
    ASSERT_EQ(
        wait_for_window_picture(dpy, window, expected_from(kTallWidth, kTallHeight, pattern32), kTimeoutMs),
        "");
    const int sw = screen_width(), sh = screen_height();

    go_dir.go("stretch");
    ASSERT_TRUE(wait_for_size(dpy, window, sw, sh, kTimeoutMs));
    EXPECT_EQ(wait_for_window_picture(
                  dpy, window, placed(kTallWidth, kTallHeight, pattern32, sw, sh, placement::stretched),
                  kTimeoutMs),
              "")
        << "stretched";

    const picture square = placed(kTallWidth, kTallHeight, pattern32, sw, sh, placement::square_pixels);
    const picture square_area =
        placed(kTallWidth, kTallHeight, white_colour, sw, sh, placement::square_pixels);
    go_dir.go("square");
    EXPECT_EQ(wait_for_window_picture(dpy, window, square, kTimeoutMs), "")
        << "square pixels, bars left and right";
    go_dir.go("smooth");
    EXPECT_EQ(wait_for_smoothing(dpy, window, square, square_area, kTimeoutMs), "") << "smoothed";
    go_dir.go("sharp");
    EXPECT_EQ(wait_for_window_picture(dpy, window, square, kTimeoutMs), "") << "sharp again";

    go_dir.go("wide");
    EXPECT_EQ(wait_for_window_picture(
                  dpy, window, placed(kWideWidth, kWideHeight, pattern32, sw, sh, placement::square_pixels),
                  kTimeoutMs),
              "")
        << "square pixels, bars top and bottom";

    go_dir.go("window");
    ASSERT_TRUE(wait_for_size(dpy, window, kWideWidth, kWideHeight, kTimeoutMs));
    EXPECT_EQ(
        wait_for_window_picture(dpy, window, expected_from(kWideWidth, kWideHeight, pattern32), kTimeoutMs),
        "")
        << "windowed";
}

// Automatic scaling of a window the user resized: turned on and off on a static screen, the picture
// follows; on, a window of another aspect is reshaped to the frame's aspect (the side that changed more
// is kept) and the picture fills it.
TEST_F(DisplayWindowTest, AutomaticScalingStretchesTheScreenAndKeepsItsAspect) {
    start("autoscale", kSmallWidth, kSmallHeight);
    ASSERT_EQ(
        wait_for_window_picture(dpy, window, expected_from(kSmallWidth, kSmallHeight, pattern32), kTimeoutMs),
        "");
    XResizeWindow(dpy, window, 2 * kSmallWidth, 2 * kSmallHeight);
    XSync(dpy, False);
    ASSERT_TRUE(wait_for_size(dpy, window, 2 * kSmallWidth, 2 * kSmallHeight, kTimeoutMs));
    const picture one_to_one = placed(kSmallWidth, kSmallHeight, pattern32, 2 * kSmallWidth, 2 * kSmallHeight,
                                      placement::one_to_one);
    const picture stretched =
        placed(kSmallWidth, kSmallHeight, pattern32, 2 * kSmallWidth, 2 * kSmallHeight, placement::stretched);
    EXPECT_EQ(wait_for_window_picture(dpy, window, one_to_one, kTimeoutMs), "") << "resized, no scaling";
    go_dir.go("stretch");
    EXPECT_EQ(wait_for_window_picture(dpy, window, stretched, kTimeoutMs), "") << "scaling on";
    go_dir.go("off");
    EXPECT_EQ(wait_for_window_picture(dpy, window, one_to_one, kTimeoutMs), "") << "scaling off";
    go_dir.go("keep_aspect");
    EXPECT_EQ(wait_for_window_picture(dpy, window, stretched, kTimeoutMs), "") << "scaling on again";

    // Wider by 320, higher by 100: the width changed more and stays; the height follows the frame's
    // aspect.
    const int ww = 3 * kSmallWidth, changed_height = 2 * kSmallHeight + 100;
    const int wh = int(float(ww) / (float(kSmallWidth) / float(kSmallHeight)));
    XResizeWindow(dpy, window, unsigned(ww), unsigned(changed_height));
    XSync(dpy, False);
    ASSERT_TRUE(wait_for_size(dpy, window, ww, wh, kTimeoutMs));
    EXPECT_EQ(wait_for_window_picture(
                  dpy, window, placed(kSmallWidth, kSmallHeight, pattern32, ww, wh, placement::stretched),
                  kTimeoutMs),
              "")
        << "aspect kept";
}

} // namespace
