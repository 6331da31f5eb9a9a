// Lines 63 to 69 of the report routine: every pixel of the source image read and its channels added
// to the sums, each statement followed by the statement-boundary protocol, the FOR lines checked on
// every pass. Inline: the routine and the benchmark of its loop run this very code.
#pragma once

#include "../libzv/runtime_flags.h"
#include "../libzv/video/images.h"
#include "../libzv/video/pixels.h"
#include "report_pixels.h"
#include "report_variables.h"
#include "statement_protocol.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// Whether the passes from x on can run as one stretch: the source is a 32-bit image in plain pixel
// coordinates and (x, Y) lies inside it, so that func_point reads the cell itself and can raise no
// error. Every statement of those passes then only moves values between the program's variables.
inline bool report_fast_row_possible(int64_t x) {
    const img_struct *im = read_page;
    return im->pixel_bytes == 4 && im->coord_mode == 0 && uint32_t(*__LONG_Y) < im->height && x < im->width;
}

// Lines 65 to 69 for the passes from x on, as long as they stay inside the source and zvevent stays
// clear, with the variables held in registers and stored back at the end; returns the next counter
// value. A check finds nothing to do while zvevent is clear, so skipping it changes nothing: the first
// pass that finds zvevent set returns here, and the FOR line's check runs for it as it would. Only
// another thread sets zvevent during these statements (none of them raises an error), so the check it
// meets is the next statement boundary's.
inline int64_t report_fast_row(int64_t x, int64_t x_end) {
    const img_struct *im = read_page;
    const int64_t last = x_end < int64_t(im->width) - 1 ? x_end : int64_t(im->width) - 1;
    const uint32_t *row = reinterpret_cast<const uint32_t *>(im->pixels) + size_t(*__LONG_Y) * im->width;
    int64_t red = *__INTEGER64_SUMR, green = *__INTEGER64_SUMG, blue = *__INTEGER64_SUMB;
    int64_t count = *__INTEGER64_PIXELCOUNT;
    uint32_t colour = *__ULONG_PIXELCOLOR;
    for (;;) {
        colour = row[x];
        red += red_of(colour);
        green += green_of(colour);
        blue += blue_of(colour);
        count += 1;
        x += 1;
        if (x > last || zvevent.load(std::memory_order_relaxed)) break;
    }
    *__ULONG_PIXELCOLOR = colour;
    *__INTEGER64_SUMR = red;
    *__INTEGER64_SUMG = green;
    *__INTEGER64_SUMB = blue;
    *__INTEGER64_PIXELCOUNT = count;
    return x;
}

// FOR Y = 0 TO H - 1 and FOR X = 0 TO W - 1: 64-bit counters, the end values computed once in 32-bit
// arithmetic, the next value read back from the variable.
inline void report_pixel_loop() {
    {
        // FOR Y = 0 TO H - 1 (the end value once, in 32-bit arithmetic; a 64-bit counter).
        int64_t y_value = 0;
        const int64_t y_end = int32_t(uint32_t(*__LONG_H) - 1u);
        const int64_t step = 1;
    for_y_pass:
        *__LONG_Y = int32_t(y_value);
        if (y_value > y_end) goto for_y_exit;
        STATEMENT_CHECK(63, for_y_pass);
        {
            int64_t x_value = 0;
            const int64_t x_end = int32_t(uint32_t(*__LONG_W) - 1u);
        for_x_pass:
            *__LONG_X = int32_t(x_value);
            if (x_value > x_end) goto for_x_exit;
            STATEMENT_CHECK(64, for_x_pass);
            if (report_fast_row_possible(x_value)) {
                x_value = report_fast_row(x_value, x_end);
                goto for_x_pass;
            }
        line_65:
            *__ULONG_PIXELCOLOR = pixel_value_to_ulong(func_point(float(*__LONG_X), float(*__LONG_Y), 1));
            STATEMENT_CHECK(65, line_65);
        line_66:
            *__INTEGER64_SUMR += red_of(*__ULONG_PIXELCOLOR);
            STATEMENT_CHECK(66, line_66);
        line_67:
            *__INTEGER64_SUMG += green_of(*__ULONG_PIXELCOLOR);
            STATEMENT_CHECK(67, line_67);
        line_68:
            *__INTEGER64_SUMB += blue_of(*__ULONG_PIXELCOLOR);
            STATEMENT_CHECK(68, line_68);
        line_69:
            *__INTEGER64_PIXELCOUNT += 1;
            STATEMENT_CHECK(69, line_69);
            x_value = step + *__LONG_X;
            goto for_x_pass;
        for_x_exit:;
        }
        y_value = step + *__LONG_Y;
        goto for_y_pass;
    for_y_exit:;
    }
}
