// Key and event bookkeeping of the window procedure.
#include "window_keys.h"

#include "../platform.h"

#include <windows.h>

namespace {

uint32_t scan_code(int64_t lparam) {
    return uint32_t((lparam >> 16) & 0x1FF); // bits 16 to 23 the code, bit 24 the extended flag
}

// Ctrl+Scroll Lock is the Break of keyboards without a Pause key: the system reports it as VK_CANCEL with
// Scroll Lock's scan code (0x46, not extended; Ctrl+Pause gives 0x46 extended).
bool from_scroll_lock_key(uint64_t vk, int64_t lparam) {
    return vk == VK_SCROLL || (vk == VK_CANCEL && scan_code(lparam) == 0x46);
}

} // namespace

int window_key_message(window_key_slots &slots, unsigned message, uint64_t vk, int64_t lparam, int *press) {
    *press = 0;
    bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    bool up = message == WM_KEYUP || message == WM_SYSKEYUP;
    if (!down && !up) return 0;
    bool scroll_key = from_scroll_lock_key(vk, lparam);
    if (!scroll_key && vk != VK_PAUSE && vk != VK_CANCEL) return 0;
    uint8_t &held = scroll_key ? slots.scroll_lock_key : slots.pause_key;
    if (up) {
        // A release counts only for a key seen pressed.
        uint8_t was = held;
        held = 0;
        return was;
    }
    int taken = vk == VK_PAUSE ? platform_key_pause : vk == VK_CANCEL ? platform_key_break : 0;
    if (!taken) return 0; // Scroll Lock alone: the system keeps its toggle
    // A held key repeats as presses; it stays what it was first taken for.
    if (!held) held = uint8_t(taken);
    *press = 1;
    return held;
}

int window_event_kind(unsigned message, int64_t lparam, uint32_t *key) {
    *key = 0;
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        *key = scan_code(lparam);
        return platform_event_key_press;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        *key = scan_code(lparam);
        return platform_event_key_release;
    case WM_SETFOCUS:
        return platform_event_focus_in;
    case WM_KILLFOCUS:
        return platform_event_focus_out;
    default:
        return platform_event_other;
    }
}
