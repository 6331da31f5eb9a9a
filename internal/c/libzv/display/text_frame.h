// Text page composition: character cells drawn with the page's font into a display frame, incrementally
// (only cells whose character, attribute, blink or cursor state changed), with blinking characters and
// a cursor shaped by the page's scan lines. The builder in display_frames.cpp calls it.
#pragma once

#include <cstdint>

// The cell rows the text cursor covers for scan lines first and last (bytes, as the page holds them)
// in a cell of cell_height rows: rows from to to, inclusive. False when the cursor shows no row.
bool cursor_lines(int32_t first, int32_t last, int32_t cell_height, int32_t *from, int32_t *to);

// The blink and the cursor phase for display tick count ticks: both on during the second half of each
// 16-tick period, so they change every 8 ticks.
inline int32_t text_blink_phase(int64_t ticks) {
    return (ticks & 8) ? 1 : 0;
}
