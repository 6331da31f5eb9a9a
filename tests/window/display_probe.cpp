// A program unit for the display window tests. Its routine builds the screen that ZV_PROBE names,
// reports "ready=1" and idles until the window is closed:
//   text       prints the items of display_scenes.h on the start-up text screen, cursor hidden
//   pattern32  makes an 800 x 600 32-bit image the screen and fills it with pattern32
//   still      as pattern32, then shows it once and turns automatic display off
//   hardware   as still, with the image file ZV_IMAGE loaded as a hardware image and put at (100, 50)
//              over the screen, twice its size, shown once ("hardware_width" and "_height" reported)
//   blending   as still, filled with kBlendBackground, with the two kHalfRed hardware images of
//              display_scenes.h put over it, shown once ("dontblend_error" reported)
//   letterbox  the start-up text screen; a hardware image is freed, square-pixel full screen taken
//              (its bars' image takes the freed slot: "slot_taken"), the stale handle freed again
//              ("second_free_error"), a red hardware image made ("red_slot_differs") and put, and a
//              few frames drawn
//   mode13     switches to mode 13 and fills it with pattern13
//   stress     switches between mode 13, an 800 x 600 32-bit image and the text screen 300 times,
//              each filled with one colour, then ends on the 32-bit image ("done=1")
//   first_screen  makes the 800 x 600 screen as the tool does, waits until a swap shows such a frame in an
//              800 x 600 window, reports the wall-clock time in ns ("first_screen_ns") and ends
// Scenarios paced by the test through ZV_GO_DIR (probe_pacing.h); the steps in order:
//   layers     pattern32 at 800 x 600; "hide": the software screen not drawn; "show": drawn again;
//              "glrender_only": custom GL only; "glrender_behind": custom GL behind the rest;
//              "hide_again"; "new_screen": a new screen of kLayersGreen made while hidden, and once the
//              window has taken its frame, the software screen drawn again
//   quiet      pattern32 at 800 x 600; once it shows, the swaps over a quiet second ("quiet_draws"), and
//              over a second of the program setting the layer order and scaling it has again and again
//              ("repeated_settings_draws"), then ends
//   fullscreen_picture  pattern32 at kTallWidth x kTallHeight; "stretch": full screen stretched;
//              "square": square pixels; "smooth": automatic display off, then square pixels smoothly;
//              "sharp": square pixels sharp; "wide": automatic display on, pattern32 at kWideWidth x
//              kWideHeight; "window": windowed
//   autoscale  pattern32 at kSmallWidth x kSmallHeight, the user may resize the window, no scaling;
//              "stretch": automatic scaling on; "off": off; "keep_aspect": on again
#include "libzv/display/display_frames.h"
#include "libzv/display/display_order.h"
#include "libzv/display/gl_presentation.h"
#include "libzv/display/hardware_commands.h"
#include "libzv/display/hardware_images.h"
#include "libzv/display/window_state.h"
#include "libzv/program_end.h"
#include "libzv/runtime_flags.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/src/strings/zvs.h"
#include "libzv/src/threads/glut_message.h"
#include "libzv/startup.h"
#include "libzv/text/print.h"
#include "libzv/video/colors.h"
#include "libzv/video/images.h"
#include "libzv/video/pixels.h"
#include "libzv/video/screen.h"
#include "parts/video/image/image.h"
#include "tests/window/display_scenes.h"
#include "tests/window/probe_support.h"

#include <GL/freeglut.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace {

void show_text() {
    zvg_sub_locate(0, 0, 0, 0, 0, 4); // cursor hidden
    for (const text_item &t : kTextItems) {
        zvg_sub_color(uint32_t(t.foreground), uint32_t(t.background), 0, 3);
        zvg_sub_locate(t.row, t.column, 0, 0, 0, 3);
        zvs *s = zvs_new_txt(t.text);
        zvs_print(s, 0);
        zvs_free(s);
    }
}

img_struct *screen_image() {
    return &img[display_page_index.load()];
}

int32_t make_32bit_screen() {
    int32_t h = func__newimage(800, 600, 32, 1);
    zvg_screen(h, 0, 0, 0, 0, 1);
    return h;
}

void fill32(uint32_t (*colour)(int, int)) {
    img_struct *im = screen_image();
    auto *px = reinterpret_cast<uint32_t *>(im->pixels);
    for (int y = 0; y < im->height; y++)
        for (int x = 0; x < im->width; x++) px[size_t(y) * im->width + x] = colour(x, y);
}

void show_mode13() {
    zvg_screen(13, 0, 0, 0, 0, 1);
    img_struct *im = screen_image();
    for (int y = 0; y < im->height; y++)
        for (int x = 0; x < im->width; x++) im->pixels[size_t(y) * im->width + x] = pattern13(x, y);
}

void stress() {
    int32_t image = func__newimage(800, 600, 32, 1);
    for (int i = 0; i < 300; i++) {
        switch (i % 3) {
        case 0: {
            zvg_screen(13, 0, 0, 0, 0, 1);
            img_struct *im = screen_image();
            memset(im->pixels, 4, size_t(im->width) * im->height);
            break;
        }
        case 1: {
            zvg_screen(image, 0, 0, 0, 0, 1);
            fill32([](int, int) { return kStressBlue; });
            break;
        }
        default:
            zvg_screen(0, 0, 0, 0, 0, 1);
            zvg_sub_color(7, 2, 0, 3);
            zvg_sub_locate(0, 0, 0, 0, 0, 4);
            sub_cls(0, 0, 0);
            break;
        }
    }
    zvg_screen(image, 0, 0, 0, 0, 1);
    probe_report("done", 1);
}

// Automatic display goes off first, so the put belongs to the one frame shown after it.
void show_hardware_image() {
    sub__display();
    make_32bit_screen();
    fill32(pattern32);
    const char *path = getenv("ZV_IMAGE");
    zvs *name = zvs_new_txt(path ? path : "");
    int32_t h = func__loadimage(name, 33, nullptr, 1);
    zvs_free(name);
    probe_report("hardware_handle_ok", h < -1 && is_hardware_img_handle(h));
    int32_t w = func__width(h, 1), ht = func__height(h, 1);
    probe_report("hardware_width", w);
    probe_report("hardware_height", ht);
    hardware_img_queue_put(h, 100, 50, 100 + 2 * w - 1, 50 + 2 * ht - 1);
    sub__display();
}

// A 32-bit image of side x side pixels of one colour, copied into a new hardware image.
int32_t hardware_square(int32_t side, uint32_t colour) {
    const int32_t source = func__newimage(side, side, 32, 1);
    std::fill_n(reinterpret_cast<uint32_t *>(img[-source].pixels), size_t(side) * side, colour);
    const int32_t h = func__copyimage(source, 33, 1);
    sub__freeimage(source, 1);
    return h;
}

void show_blending() {
    sub__display();
    make_32bit_screen();
    fill32([](int, int) { return kBlendBackground; });
    const int32_t blended = hardware_square(kBlendSide, kHalfRed);
    const int32_t unblended = hardware_square(kBlendSide, kHalfRed);
    sub__dontblend(unblended, 1);
    probe_report("dontblend_error", new_error.load());
    clear_error();
    const int32_t last = kBlendY + kBlendSide - 1;
    hardware_img_queue_put(blended, kBlendedX, kBlendY, kBlendedX + kBlendSide - 1, last);
    hardware_img_queue_put(unblended, kUnblendedX, kBlendY, kUnblendedX + kBlendSide - 1, last);
    sub__display();
}

// Polls every 5 ms until done() holds, at most 20 s.
void poll_until(const std::function<bool()> &done) {
    for (int waited = 0; waited < 20000 && !done(); waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The window thread frees a hardware image at a draw after the program let go of it, and takes a freed
// slot first for its own images: the letterbox bars' image lands in the slot of the image freed here.
void letterbox_slot() {
    const int32_t freed = hardware_square(4, 0xFFFF0000u);
    sub__freeimage(freed, 1);
    poll_until([&] { return !hardware_img_record(freed); });
    sub__fullscreen(3, 0);
    poll_until([&] { return hardware_img_record(freed) != nullptr; });
    probe_report("slot_taken", hardware_img_record(freed) != nullptr);
    sub__freeimage(freed, 1);
    probe_report("second_free_error", new_error.load());
    clear_error();
    poll_until([] { return hardware_commands_pending() == 0; });
    const int32_t red = hardware_square(4, 0xFFFF0000u);
    probe_report("red_slot_differs", red != freed);
    hardware_img_queue_put(red, 0, 0, 3, 3);
    const int64_t drawn = frames_presented.load();
    poll_until([&] { return frames_presented.load() >= drawn + 2; });
}

// A new width x height 32-bit image filled with colour, made the screen once it is whole.
int32_t filled_screen(int width, int height, uint32_t (*colour)(int, int)) {
    const int32_t h = func__newimage(width, height, 32, 1);
    img_struct *im = &img[-h];
    auto *px = reinterpret_cast<uint32_t *>(im->pixels);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) px[size_t(y) * width + x] = colour(x, y);
    zvg_screen(h, 0, 0, 0, 0, 1);
    return h;
}

// Whether the window has taken a frame reserved at order or later.
bool frame_taken_since(int64_t order) {
    for (const display_frame_record &rec : display_frame)
        if (rec.state.load() == FRAME_SHOWN && rec.order.load() >= order) return true;
    return false;
}

void layers() {
    make_32bit_screen();
    fill32(pattern32);
    wait_for_go("hide");
    sub__displayorder(2, 0, 0, 0);
    wait_for_go("show");
    sub__displayorder(1, 2, 3, 4);
    wait_for_go("glrender_only");
    sub__glrender(3);
    wait_for_go("glrender_behind");
    sub__glrender(1);
    wait_for_go("hide_again");
    sub__displayorder(2, 0, 0, 0);
    wait_for_go("new_screen");
    const int64_t switched = display_frame_order_next.load();
    filled_screen(800, 600, [](int, int) { return kLayersGreen; });
    // The frame must reach the window while the software screen is not drawn.
    for (int i = 0; i < 1500 && !frame_taken_since(switched); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    probe_report("taken_while_hidden", frame_taken_since(switched));
    sub__displayorder(1, 2, 3, 4);
}

void quiet() {
    make_32bit_screen();
    fill32(pattern32);
    while (last_swap_sizes.load() != swap_sizes(800, 600, 800, 600))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Whatever the window's first showing brings (its reshape, its expose) has passed by then.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int64_t before = frames_presented.load();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const int64_t quiet_end = frames_presented.load();
    probe_report("quiet_draws", quiet_end - before);
    for (int i = 0; i < 100; i++) {
        sub__displayorder(1, 2, 3, 4);
        sub__glrender(0);
        sub__resize(0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    probe_report("repeated_settings_draws", frames_presented.load() - quiet_end);
}

void fullscreen_picture() {
    filled_screen(kTallWidth, kTallHeight, pattern32);
    wait_for_go("stretch");
    sub__fullscreen(0, 0);
    wait_for_go("square");
    sub__fullscreen(3, 0);
    wait_for_go("smooth");
    sub__display(); // no frames from here on: only the setting can change the picture
    sub__fullscreen(3, 1);
    wait_for_go("sharp");
    sub__fullscreen(3, 0);
    wait_for_go("wide");
    sub__autodisplay();
    filled_screen(kWideWidth, kWideHeight, pattern32);
    wait_for_go("window");
    sub__fullscreen(1, 0);
}

void autoscale() {
    filled_screen(kSmallWidth, kSmallHeight, pattern32);
    sub__resize(1, 0);
    wait_for_go("stretch");
    sub__resize(1, 1);
    wait_for_go("off");
    sub__resize(1, 0);
    wait_for_go("keep_aspect");
    sub__resize(1, 1);
}

// The first swap that shows an 800 x 600 frame in an 800 x 600 window.
void first_screen() {
    make_32bit_screen();
    fill32(pattern32);
    while (last_swap_sizes.load() != swap_sizes(800, 600, 800, 600))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    auto now = std::chrono::system_clock::now().time_since_epoch();
    probe_report("first_screen_ns", std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    end_program_now();
}

} // namespace

void set_dynamic_info() {}

void ZVMAIN(void *) {
    std::string s = probe_scenario();
    if (s == "text") {
        show_text();
    } else if (s == "pattern32") {
        make_32bit_screen();
        fill32(pattern32);
    } else if (s == "still") {
        make_32bit_screen();
        fill32(pattern32);
        sub__display();
    } else if (s == "hardware") {
        show_hardware_image();
    } else if (s == "blending") {
        show_blending();
    } else if (s == "letterbox") {
        letterbox_slot();
    } else if (s == "mode13") {
        show_mode13();
    } else if (s == "first_screen") {
        first_screen();
    } else if (s == "stress") {
        stress();
    } else if (s == "layers") {
        layers();
    } else if (s == "quiet") {
        quiet();
        end_program_now();
    } else if (s == "fullscreen_picture") {
        fullscreen_picture();
    } else if (s == "autoscale") {
        autoscale();
    }
    probe_report("ready", 1);
    wait_until_set(stop_program);
    end_program_now();
}
