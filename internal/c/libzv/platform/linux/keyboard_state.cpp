// Keyboard state from the X server: lock toggles through Xkb, keys held through XQueryKeymap, and lock
// keys turned over on request. The layer opens its own connection so that it never shares freeglut's,
// which belongs to the window thread. The connection also takes the server's reports of lock changes,
// so the lock toggles can be read often without asking the server each time.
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

Atom scroll_lock_indicator = None;
int xkb_event_type = -1;  // the Xkb extension's event type on the connection, -1 without one
unsigned locked_mods = 0; // the latched modifiers as last reported by the server
bool locked_mods_known = false;

// Takes in the lock changes the server has reported, oldest first: only those already read from the
// connection, or also those waiting on it. The caller holds the lock.
void take_lock_reports(Display *dpy, int mode) {
    while (XEventsQueued(dpy, mode) > 0) {
        XEvent event;
        XNextEvent(dpy, &event);
        if (event.type != xkb_event_type) continue;
        const auto &xkb = reinterpret_cast<const XkbEvent &>(event);
        if (xkb.any.xkb_type == XkbStateNotify) locked_mods = xkb.state.locked_mods;
    }
}

// Asks for a report at each change of the latched modifiers, then reads where they stand. The caller
// holds the lock.
void follow_lock_reports(Display *dpy) {
    int opcode = 0, event_base = 0, error_base = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(dpy, &opcode, &event_base, &error_base, &major, &minor)) return;
    if (!XkbSelectEventDetails(dpy, XkbUseCoreKbd, XkbStateNotify, XkbModifierLockMask, XkbModifierLockMask))
        return;
    XkbStateRec state{};
    if (XkbGetState(dpy, XkbUseCoreKbd, &state) != Success) return;
    xkb_event_type = event_base;
    take_lock_reports(dpy, QueuedAlready); // older than the state just read
    locked_mods = state.locked_mods;
    locked_mods_known = true;
}

Display *key_state_connection() {
    if (!connection_tried) {
        connection_tried = true;
        connection = XOpenDisplay(nullptr);
        if (connection) {
            // The keymap gives Scroll Lock no state, but its indicator may still be lit from before us
            // (someone drove it as we do): start from it.
            scroll_lock_indicator = XInternAtom(connection, "Scroll Lock", False);
            Bool on = False;
            if (XkbGetNamedIndicator(connection, scroll_lock_indicator, nullptr, &on, nullptr, nullptr))
                scroll_lock_toggle.store(on ? 1 : 0, std::memory_order_relaxed);
            follow_lock_reports(connection);
        }
    }
    return connection;
}

// Shows the layer's Scroll Lock toggle on the keyboard's indicator. The caller holds the lock.
void mirror_scroll_lock(Display *dpy) {
    bool on = scroll_lock_toggle.load(std::memory_order_relaxed) != 0;
    XkbSetNamedIndicator(dpy, scroll_lock_indicator, True, on ? True : False, False, nullptr);
    XFlush(dpy);
}

// The modifier bit a lock key latches: LockMask for Caps Lock, whatever the keymap binds Num Lock to.
unsigned lock_mask(Display *dpy, int which) {
    return which == 0 ? LockMask : XkbKeysymToModifiers(dpy, XK_Num_Lock);
}

bool caps_lock_in(Display *dpy, unsigned mods) {
    return (mods & lock_mask(dpy, 0)) != 0;
}
bool num_lock_in(Display *dpy, unsigned mods) {
    const unsigned mask = lock_mask(dpy, 1);
    return mask != 0 && (mods & mask) != 0;
}

bool key_is_down(Display *dpy, const char keys[32], KeySym sym) {
    KeyCode kc = XKeysymToKeycode(dpy, sym);
    return kc != 0 && (keys[kc >> 3] & (1 << (kc & 7))) != 0;
}

} // namespace

platform_key_state platform_read_key_state() {
    platform_key_state s{};
    std::lock_guard<std::mutex> guard(connection_lock);
    Display *dpy = key_state_connection();
    s.scroll_lock_on = scroll_lock_toggle.load(std::memory_order_relaxed) != 0;
    if (!dpy) return s;

    XkbStateRec state{};
    if (XkbGetState(dpy, XkbUseCoreKbd, &state) == Success) {
        s.caps_lock_on = caps_lock_in(dpy, state.locked_mods);
        s.num_lock_on = num_lock_in(dpy, state.locked_mods);
        if (locked_mods_known) {
            take_lock_reports(dpy, QueuedAlready); // older than the state just read
            locked_mods = state.locked_mods;
        }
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

platform_lock_state platform_read_lock_state() {
    std::unique_lock<std::mutex> guard(connection_lock);
    Display *dpy = key_state_connection();
    if (dpy && !locked_mods_known) {
        // The server sends no reports: ask it.
        guard.unlock();
        const platform_key_state full = platform_read_key_state();
        return {full.caps_lock_on, full.num_lock_on, full.scroll_lock_on};
    }
    platform_lock_state s{};
    s.scroll_lock_on = scroll_lock_toggle.load(std::memory_order_relaxed) != 0;
    if (!dpy) return s;
    take_lock_reports(dpy, QueuedAfterReading);
    s.caps_lock_on = caps_lock_in(dpy, locked_mods);
    s.num_lock_on = num_lock_in(dpy, locked_mods);
    return s;
}

void platform_scroll_lock_flip() {
    std::lock_guard<std::mutex> guard(connection_lock);
    Display *dpy = key_state_connection();
    scroll_lock_toggle.fetch_xor(1, std::memory_order_relaxed);
    if (dpy) mirror_scroll_lock(dpy);
}

void platform_toggle_lock_key(int which) {
    if (which == 2) {
        platform_scroll_lock_flip();
        return;
    }
    if (which != 0 && which != 1) return;
    std::lock_guard<std::mutex> guard(connection_lock);
    Display *dpy = key_state_connection();
    if (!dpy) return;
    // Latching the modifier is what tapping the key does to the keyboard's state (the indicator
    // follows), without a key event that would land in whichever window has the focus.
    unsigned mask = lock_mask(dpy, which);
    if (!mask) return;
    XkbStateRec state{};
    if (XkbGetState(dpy, XkbUseCoreKbd, &state) != Success) return;
    XkbLockModifiers(dpy, XkbUseCoreKbd, mask, (state.locked_mods & mask) ? 0 : mask);
    XSync(dpy, False);
}
