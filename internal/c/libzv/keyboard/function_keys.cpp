// The function-key label row. Nothing in this runtime switches the labels on, so the row is never drawn:
// key_update only records that there is nothing to show.
#include "function_keys.h"

int32_t key_display = 0;
int32_t key_display_state = 0;
int32_t key_display_redraw = 0;

void key_update() {
    if (key_display_redraw) {
        key_display_redraw = 0;
        if (!key_display) return;
    } else {
        if (key_display == key_display_state) return;
        key_display_state = key_display;
    }
    // Drawing the labels belongs to the label statements, which this runtime does not have; with
    // key_display never set the row stays as the program left it.
}
