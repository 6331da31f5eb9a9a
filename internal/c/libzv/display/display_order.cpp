// The layer order and the statements that set it.
#include "display_order.h"

#include "gl_presentation.h"
#include "libzv/src/errors/error_handle.h"

// Turns a list of layer codes into one draw position per layer, kept in four atomics that the draw
// loop compares with its running position. sub__glrender only passes fixed lists to
// sub__displayorder, so checking, storing and the redraw request stay in one place.
std::atomic<int32_t> displayorder_screen{1};
std::atomic<int32_t> displayorder_hardware{2};
std::atomic<int32_t> displayorder_hardware1{3};
std::atomic<int32_t> displayorder_glrender{4};

void sub__displayorder(int32_t first, int32_t second, int32_t third, int32_t fourth) {
    if (error_pending()) return;
    const int32_t codes[4] = {first, second, third, fourth};
    // Codes index this directly, so slot 0 stays unused. The list 1, 2, 4, 3 gives {0, 1, 2, 4,
    // 3}.
    int32_t position[5] = {0, 0, 0, 0, 0}; // by layer code
    for (int32_t i = 0; i < 4; i++) {
        const int32_t code = codes[i];
        if (code == 0) continue;
        if (code < 0 || code > 4 || position[code]) {
            error(5);
            return;
        }
        // Counting from 1 keeps 0 free for "not named", which the duplicate test relies on.
        position[code] = i + 1;
    }
    std::atomic<int32_t> *const layer[5] = {nullptr, &displayorder_screen, &displayorder_hardware,
                                            &displayorder_hardware1, &displayorder_glrender};
    bool changed = false;
    for (int32_t code = 1; code <= 4; code++)
        changed |= layer[code]->exchange(position[code]) != position[code];
    // A new order brings no new frame: the window must be told to draw again.
    if (changed) presentation_settings_changed();
}

void sub__glrender(int32_t type) {
    switch (type) {
    case 1:
        sub__displayorder(4, 1, 2, 3);
        break;
    case 2:
        sub__displayorder(1, 2, 4, 3);
        break;
    case 3:
        sub__displayorder(4, 0, 0, 0);
        break;
    default:
        break;
    }
}
