// The window's platform side on X11: fixed-size hints, focus, minimised state and desktop size, read
// and set on a connection of the layer's own, which also carries file drops (xdnd.cpp) and every key of
// the window (window_keys.cpp).
#include "../platform.h"
#include "window_x11.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <atomic>

std::mutex window_x11_lock;
Window window_x11_window = 0;

namespace {

Display *connection = nullptr;
bool connection_tried = false;
bool resizable = false;                                          // window thread, before adoption
void (*expose_handler)() = nullptr;                              // window thread
void (*key_handler)(const platform_key_event &event) = nullptr;  // window thread
void (*event_hook)(int stage, int kind, uint32_t key) = nullptr; // window thread

// Read by the error handler on whichever thread an error of any connection arrives.
std::atomic<Display *> error_connection{nullptr};
std::atomic<XErrorHandler> previous_error_handler{nullptr};
std::atomic<unsigned long> errors_seen{0};

// Xlib has one error handler per process. Errors on our connection are counted and dropped (a drag
// source may name a window that has gone); others go to the handler that was there before.
int record_error(Display *dpy, XErrorEvent *event) {
    if (dpy == error_connection.load()) {
        errors_seen.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    XErrorHandler previous = previous_error_handler.load();
    return previous ? previous(dpy, event) : 0;
}

void set_size_hints(Display *dpy, Window w, int width, int height, bool fixed) {
    XSizeHints *hints = XAllocSizeHints();
    if (!hints) return;
    long supplied = 0;
    if (!XGetWMNormalHints(dpy, w, hints, &supplied)) hints->flags = 0;
    if (fixed) {
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
    } else {
        hints->flags &= ~(PMinSize | PMaxSize);
    }
    XSetWMNormalHints(dpy, w, hints);
    XFree(hints);
    XFlush(dpy);
}

// A 32-bit property of one item, or false when the window has none of that type.
bool read_long_property(Display *dpy, Window w, Atom property, Atom type, long *value) {
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    bool found = false;
    if (XGetWindowProperty(dpy, w, property, 0, 1, False, type, &actual_type, &format, &count, &after,
                           &data) == Success &&
        actual_type == type && format == 32 && count >= 1 && data) {
        *value = reinterpret_cast<long *>(data)[0];
        found = true;
    }
    if (data) XFree(data);
    return found;
}

bool pointer_inside(Display *dpy, Window w) {
    Window root, child;
    int root_x, root_y, x, y;
    unsigned mask;
    if (!XQueryPointer(dpy, w, &root, &child, &root_x, &root_y, &x, &y, &mask)) return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy, w, &attributes) || attributes.map_state != IsViewable) return false;
    if (x < 0 || y < 0 || x >= attributes.width || y >= attributes.height) return false;
    // Another window may lie over ours at that point: the top-level under the pointer must be ours.
    Window top = w, parent = 0, *children = nullptr;
    unsigned count = 0;
    for (;;) {
        Window query_root;
        if (!XQueryTree(dpy, top, &query_root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        if (parent == query_root || parent == 0) break;
        top = parent;
    }
    Window under = 0;
    if (!XQueryPointer(dpy, root, &root, &under, &root_x, &root_y, &x, &y, &mask)) return false;
    return under == top;
}

// The hardware scan code of an X keycode (evdev: the kernel's key number + 8), in the form the runtime's
// hook expects: set 1, with 0x100 for the keys that arrive with an 0xE0 prefix. The kernel numbers the
// main block 1 to 88 exactly as set 1 does; the extended keys are listed.
uint32_t scan_code_of(unsigned keycode) {
    // clang-format off
    static constexpr struct { uint8_t key; uint16_t scan; } extended[] = {
        {96, 0x11C},  // keypad Enter
        {97, 0x11D},  // right Ctrl
        {98, 0x135},  // keypad /
        {99, 0x137},  // Print Screen / SysRq
        {100, 0x138}, // right Alt
        {102, 0x147}, // Home
        {103, 0x148}, // Up
        {104, 0x149}, // Page Up
        {105, 0x14B}, // Left
        {106, 0x14D}, // Right
        {107, 0x14F}, // End
        {108, 0x150}, // Down
        {109, 0x151}, // Page Down
        {110, 0x152}, // Insert
        {111, 0x153}, // Delete
        {119, 0x045}, // Pause
        {125, 0x15B}, // left Windows key
        {126, 0x15C}, // right Windows key
        {127, 0x15D}, // Menu
    };
    // clang-format on
    if (keycode < 8) return 0;
    unsigned key = keycode - 8;
    if (key >= 1 && key <= 88) return key == 69 ? 0x145 : key; // Num Lock comes extended, Pause not
    for (auto &e : extended)
        if (e.key == key) return e.scan;
    return 0;
}

int event_kind(const XEvent &event, uint32_t *key) {
    *key = 0;
    switch (event.type) {
    case KeyPress:
        *key = scan_code_of(event.xkey.keycode);
        return platform_event_key_press;
    case KeyRelease:
        *key = scan_code_of(event.xkey.keycode);
        return platform_event_key_release;
    case FocusIn:
        return platform_event_focus_in;
    case FocusOut:
        return platform_event_focus_out;
    default:
        return platform_event_other;
    }
}

} // namespace

Display *window_x11_display() {
    if (!connection_tried) {
        connection_tried = true;
        connection = XOpenDisplay(nullptr);
        if (connection) {
            error_connection.store(connection);
            previous_error_handler.store(XSetErrorHandler(record_error));
        }
    }
    return connection;
}

void platform_window_set_expose_handler(void (*handler)()) {
    expose_handler = handler;
}

void platform_window_set_key_handler(void (*handler)(const platform_key_event &event)) {
    key_handler = handler;
}

bool platform_window_delivers_keys() {
    return true;
}

void platform_window_set_event_hook(void (*hook)(int stage, int kind, uint32_t key)) {
    event_hook = hook;
}

void platform_window_set_resizable(bool value) {
    std::lock_guard<std::mutex> guard(window_x11_lock);
    resizable = value;
}

void platform_window_adopt(uint64_t native_window) {
    std::lock_guard<std::mutex> guard(window_x11_lock);
    Display *dpy = window_x11_display();
    if (!dpy) return;
    window_x11_window = Window(native_window);
    // The frame is fixed from the start; the presentation renews it with each new frame size.
    XWindowAttributes attributes;
    if (!resizable && XGetWindowAttributes(dpy, window_x11_window, &attributes))
        set_size_hints(dpy, window_x11_window, attributes.width, attributes.height, true);
    xdnd_adopt(dpy, window_x11_window);
    // Every client that selects these gets its own copy of the events: freeglut keeps its own. Button
    // presses are freeglut's alone (only one client may select them).
    XSelectInput(dpy, window_x11_window,
                 ExposureMask | KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask |
                     PropertyChangeMask);
    window_geometry_watch(dpy, window_x11_window);
    // Without it, a held key repeats as release-press pairs, and XTEST input brings a release before
    // each press. It holds for this connection alone; freeglut's own key events go unused.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(dpy, True, &supported);
    XFlush(dpy);
}

void platform_window_fix_size(int width, int height) {
    std::lock_guard<std::mutex> guard(window_x11_lock);
    Display *dpy = window_x11_display();
    if (!dpy || !window_x11_window || width <= 0 || height <= 0) return;
    set_size_hints(dpy, window_x11_window, width, height, !resizable);
}

void platform_window_free_size() {
    std::lock_guard<std::mutex> guard(window_x11_lock);
    Display *dpy = window_x11_display();
    if (!dpy || !window_x11_window) return;
    set_size_hints(dpy, window_x11_window, 0, 0, false);
}

void platform_window_poll() {
    // One event at a time, and the lock released before anything of the runtime's runs: its hooks and
    // handlers may ask this layer about the window (focus) themselves.
    for (;;) {
        XEvent event;
        {
            std::lock_guard<std::mutex> guard(window_x11_lock);
            if (!connection || !window_x11_window) return;
            if (!XPending(connection)) {
                xdnd_check_timeout(connection);
                return;
            }
            XNextEvent(connection, &event);
            window_geometry_note(connection, event);
        }
        uint32_t key = 0;
        int kind = event_kind(event, &key);
        if (event_hook) event_hook(1, kind, key);
        platform_drop *drop = nullptr;
        platform_key_event keys[256];
        int handed = 0;
        bool exposed = false;
        {
            std::lock_guard<std::mutex> guard(window_x11_lock);
            bool ours = event.xany.window == window_x11_window;
            if (event.type == Expose && ours)
                exposed = true;
            else if ((event.type == KeyPress || event.type == KeyRelease) && ours)
                handed = x11_key_event(connection, event.xkey, event.type == KeyPress, &keys[0]) ? 1 : 0;
            else if (event.type == FocusOut && ours && event.xfocus.detail != NotifyInferior)
                handed = x11_keys_released(keys);
            else if (event.type != FocusIn && event.type != FocusOut)
                drop = xdnd_handle_event(connection, event);
        }
        if (exposed && expose_handler) expose_handler();
        if (key_handler)
            for (int i = 0; i < handed; i++) key_handler(keys[i]);
        if (drop) xdnd_deliver(drop);
        if (event_hook) event_hook(2, kind, key);
    }
}

bool platform_window_has_focus() {
    window_x11_query_lock guard;
    if (!window_x11_window) return false;
    Display *dpy = window_x11_display();
    if (!dpy) return false;
    // A window manager that names the active window is the authority on focus.
    long active = 0;
    Atom net_active = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", True);
    if (net_active != None &&
        read_long_property(dpy, DefaultRootWindow(dpy), net_active, XA_WINDOW, &active) && active != 0)
        return Window(active) == window_x11_window;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    if (focus == window_x11_window) return true;
    // Focus that follows the pointer: keys go to the window under it.
    return focus == PointerRoot && pointer_inside(dpy, window_x11_window);
}

bool platform_window_minimised() {
    window_x11_query_lock guard;
    if (!window_x11_window) return false;
    Display *dpy = window_x11_display();
    if (!dpy) return false;
    Atom wm_state = XInternAtom(dpy, "WM_STATE", False);
    long state = 0;
    return read_long_property(dpy, window_x11_window, wm_state, wm_state, &state) && state == IconicState;
}

void platform_desktop_size(int *width, int *height) {
    window_x11_query_lock guard;
    Display *dpy = window_x11_display();
    *width = dpy ? DisplayWidth(dpy, DefaultScreen(dpy)) : 0;
    *height = dpy ? DisplayHeight(dpy, DefaultScreen(dpy)) : 0;
}

void platform_window_focus(uint64_t native_window) {
    window_x11_query_lock guard;
    Display *dpy = window_x11_display();
    if (!dpy || !native_window) return;
    Window w = Window(native_window), root = DefaultRootWindow(dpy);
    // With a window manager, ask it (it may refuse); without one, raise and focus directly.
    Atom net_supported = XInternAtom(dpy, "_NET_SUPPORTED", False);
    Atom net_active = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
    long ignored = 0;
    if (read_long_property(dpy, root, net_supported, XA_ATOM, &ignored)) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = net_active;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // a request on the user's behalf
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else {
        XRaiseWindow(dpy, w);
        XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
    }
    XFlush(dpy);
}

void platform_window_accept_drops(bool accept) {
    window_x11_query_lock guard;
    Display *dpy = window_x11_display();
    if (!dpy || !window_x11_window) return;
    xdnd_set_accepting(dpy, accept);
    XFlush(dpy);
}
