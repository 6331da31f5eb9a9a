// Keys from the platform layer, paired by the keyboard key that made them.
#include "layer_keys.h"

#include "../display/window_state.h"
#include "../platform/platform.h"
#include "custom_events.h"
#include "glut_keys.h"
#include "key_codes.h"
#include "key_intake.h"

#include <cstring>

namespace {

// The code each keyboard key's press was taken for, 0 when it is up. Window thread.
uint32_t pressed_as[256];

uint32_t code_of(const platform_key_event &event) {
    switch (event.key) {
    case platform_key_pause:
        return key_pause;
    case platform_key_break:
        return key_break;
    case platform_key_character:
        return key_code_for_unicode(event.value);
    case platform_key_special:
        return key_code_for_special(int(event.value));
    default:
        return 0;
    }
}

void deliver(uint32_t code, bool press) {
    // Pause and Break are the window layer's own reports.
    if (code == key_pause || code == key_break) {
        zorvik_custom_event(2, code, press ? 1 : -1, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
        return;
    }
    if (press)
        keydown_vk(code);
    else
        keyup_vk(code);
}

} // namespace

void layer_key_event(const platform_key_event &event) {
    if (event.physical == 0 || event.physical > 255) {
        // The layer paired press and release itself.
        if (uint32_t code = code_of(event)) deliver(code, event.press != 0);
        return;
    }
    uint32_t &held = pressed_as[event.physical];
    if (event.press) {
        if (!held) {
            uint32_t code = code_of(event);
            if (!code) return;
            // In the background a special key's press is ignored, as from the window layer's callback.
            if (event.key == platform_key_special && !func__hasfocus()) return;
            held = code;
        }
        deliver(held, true); // auto-repeat presses the key again as what it first was
        return;
    }
    uint32_t code = held;
    held = 0;
    if (!code) {
        code = code_of(event);
        if (!code || !keyheld(code)) return;
    }
    deliver(code, false);
}

void layer_keys_reset_for_tests() {
    std::memset(pressed_as, 0, sizeof pressed_as);
}
