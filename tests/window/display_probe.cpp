// A program unit for the display window tests. Its routine builds the screen that ZV_PROBE names,
// reports "ready=1" and idles until the window is closed:
//   text       prints the items of display_scenes.h on the start-up text screen, cursor hidden
//   pattern32  makes an 800 x 600 32-bit image the screen and fills it with pattern32
//   still      as pattern32, then shows it once and turns automatic display off
//   hardware   as still, with the image file ZV_IMAGE loaded as a hardware image and put at (100, 50)
//              over the screen, twice its size, shown once ("hardware_width" and "_height" reported)
//   mode13     switches to mode 13 and fills it with pattern13
//   stress     switches between mode 13, an 800 x 600 32-bit image and the text screen 300 times,
//              each filled with one colour, then ends on the 32-bit image ("done=1")
//   first_screen  makes the 800 x 600 screen as the tool does, waits until a swap shows such a frame in an
//              800 x 600 window, reports the wall-clock time in ns ("first_screen_ns") and ends
#include "libzv/display/display_frames.h"
#include "libzv/display/gl_presentation.h"
#include "libzv/display/hardware_commands.h"
#include "libzv/program_end.h"
#include "libzv/runtime_flags.h"
#include "libzv/src/glut_message.h"
#include "libzv/src/zvs.h"
#include "libzv/startup.h"
#include "libzv/text/print.h"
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
    } else if (s == "mode13") {
        show_mode13();
    } else if (s == "first_screen") {
        first_screen();
    } else if (s == "stress") {
        stress();
    }
    probe_report("ready", 1);
    wait_until_set(stop_program);
    end_program_now();
}
