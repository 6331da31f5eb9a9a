// The function-key label row at the bottom of the screen. Labels are never switched on in this
// runtime, so key_update only keeps its bookkeeping.
#pragma once

#include <cstdint>

extern int32_t key_display;        // labels switched on
extern int32_t key_display_state;  // what the row shows now
extern int32_t key_display_redraw; // the row must be drawn again (screen changes and clears set it)

void key_update();
