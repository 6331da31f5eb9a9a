// Lock toggles and keys held, from the system's keyboard state; lock keys turned over by a synthesised
// tap. The system keeps every toggle itself, Scroll Lock's included.
#include "../platform.h"

#include <windows.h>

namespace {

bool toggled(int vk) {
    return (GetKeyState(vk) & 1) != 0;
}

// The asynchronous state is the keyboard's own, the same from every thread; the display loop's thread
// has no message queue whose key state would follow the keyboard.
bool down(int vk) {
    return (GetAsyncKeyState(vk) & 0x8000) != 0;
}

} // namespace

platform_key_state platform_read_key_state() {
    platform_key_state s{};
    s.caps_lock_on = toggled(VK_CAPITAL);
    s.num_lock_on = toggled(VK_NUMLOCK);
    s.scroll_lock_on = toggled(VK_SCROLL);
    s.scroll_lock_down = down(VK_SCROLL);
    s.left_shift_down = down(VK_LSHIFT);
    s.right_shift_down = down(VK_RSHIFT);
    s.left_control_down = down(VK_LCONTROL);
    s.right_control_down = down(VK_RCONTROL);
    s.left_alt_down = down(VK_LMENU);
    s.right_alt_down = down(VK_RMENU);
    return s;
}

platform_lock_state platform_read_lock_state() {
    return {toggled(VK_CAPITAL), toggled(VK_NUMLOCK), toggled(VK_SCROLL)};
}

void platform_scroll_lock_flip() {
    // The system turns Scroll Lock's toggle itself on each press.
}

void platform_toggle_lock_key(int which) {
    static constexpr BYTE keys[] = {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL};
    if (which < 0 || which > 2) return;
    // A tap: down then up, extended, with the scan code the lock keys are known by to the system.
    keybd_event(keys[which], 0x45, KEYEVENTF_EXTENDEDKEY, 0);
    keybd_event(keys[which], 0x45, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
}
