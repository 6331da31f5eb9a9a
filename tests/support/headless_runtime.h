// The runtime's storage, fonts, image table and first screen brought up without the window or the
// program threads, once per process: for benchmarks and fuzz targets that call the image and print
// code directly.
#pragma once

#include "libzv/runtime_flags.h"
#include "libzv/src/storage/cmem.h"
#include "libzv/src/strings/zvs.h"
#include "libzv/startup.h"
#include "libzv/text/fonts.h"
#include "libzv/video/images.h"
#include "libzv/video/screen.h"

// The start-up text screen. With tool_screen, the tool's 800 x 600 32-bit screen replaces it (the
// blending tables exist from then on, as they do when the tool loads its image).
inline void headless_runtime(bool tool_screen = false) {
    static bool ready = [] {
        cmem_init();
        strings_init();
        strings_init_constants();
        lock_display_required = 0; // no display side to hand the screen over to
        fonts_init();
        images_init();
        startup_create_screen();
        return true;
    }();
    (void)ready;
    static bool tool_ready = false;
    if (tool_screen && !tool_ready) {
        zvg_screen(func__newimage(800, 600, 32, 1), 0, 0, 0, 0, 1);
        tool_ready = true;
    }
}
