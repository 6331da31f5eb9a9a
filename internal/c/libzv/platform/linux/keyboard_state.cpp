// Keyboard state from the X server: lock toggles through Xkb, keys held through XQueryKeymap. The layer
// opens its own connection so that it never shares freeglut's, which belongs to the window thread.
#include "../platform.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <atomic>
#include <mutex>

namespace {

std::mutex connection_lock; // guards the connection below; start-up and the display loop both read
Display *connection = nullptr;
bool connection_tried = false;
std::atomic<int> scroll_lock_toggle{0}; // written by the key intake, read by any thread

Display *key_state_connection() {
    if (!connection_tried) {
        connection_tried = true;
        connection = XOpenDisplay(nullptr);
    }
    return connection;
}

bool key_is_down(Display *dpy, const char keys[32], KeySym sym) {
    KeyCode kc = XKeysymToKeycode(dpy, sym);
    return kc != 0 && (keys[kc >> 3] & (1 << (kc & 7))) != 0;
}

} // namespace

platform_key_state platform_read_key_state() {
    platform_key_state s{};
    s.scroll_lock_on = scroll_lock_toggle.load(std::memory_order_relaxed) != 0;
    std::lock_guard<std::mutex> guard(connection_lock);
    Display *dpy = key_state_connection();
    if (!dpy) return s;

    XkbStateRec state{};
    if (XkbGetState(dpy, XkbUseCoreKbd, &state) == Success) {
        s.caps_lock_on = (state.locked_mods & LockMask) != 0;
        unsigned num_mask = XkbKeysymToModifiers(dpy, XK_Num_Lock);
        s.num_lock_on = num_mask != 0 && (state.locked_mods & num_mask) != 0;
    }
    char keys[32] = {};
    XQueryKeymap(dpy, keys);
    s.scroll_lock_down = key_is_down(dpy, keys, XK_Scroll_Lock);
    s.left_shift_down = key_is_down(dpy, keys, XK_Shift_L);
    s.right_shift_down = key_is_down(dpy, keys, XK_Shift_R);
    s.left_control_down = key_is_down(dpy, keys, XK_Control_L);
    s.right_control_down = key_is_down(dpy, keys, XK_Control_R);
    s.left_alt_down = key_is_down(dpy, keys, XK_Alt_L);
    s.right_alt_down = key_is_down(dpy, keys, XK_Alt_R);
    return s;
}

void platform_scroll_lock_flip() {
    scroll_lock_toggle.fetch_xor(1, std::memory_order_relaxed);
}
