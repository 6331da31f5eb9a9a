// Lines 63 to 69 of the report routine: every pixel of the source image read and its channels added
// to the sums, each statement followed by the statement-boundary protocol, the FOR lines checked on
// every pass. Inline: the routine and the benchmark of its loop run this very code.
#pragma once

#include "../libzv/video/pixels.h"
#include "report_pixels.h"
#include "report_variables.h"
#include "statement_protocol.h"

#include <cstdint>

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
