// What the window's position and frame as the window layer reports them depend on: the window's place in
// its parent, each ancestor's place in its own (a window manager's frames), and the properties a window
// manager sets on the window (its frame extents). The layer's connection watches all of them, so the
// runtime asks the server for those values again only after one of them changed.
#include "../platform.h"
#include "window_x11.h"

#include <atomic>
#include <vector>

namespace {

std::atomic<bool> geometry_changed{true}; // set on the window thread, taken by the window thread
std::vector<Window> ancestors;            // watched, below the root; under window_x11_lock

bool watched_ancestor(Window w) {
    for (Window a : ancestors)
        if (a == w) return true;
    return false;
}

} // namespace

void window_geometry_watch(Display *dpy, Window window) {
    // A frame we watched may be gone by now: the error is counted and dropped.
    for (Window a : ancestors) XSelectInput(dpy, a, NoEventMask);
    ancestors.clear();
    Window w = window;
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (parent == 0 || parent == root) break;
        XSelectInput(dpy, parent, StructureNotifyMask);
        ancestors.push_back(parent);
        w = parent;
    }
    geometry_changed.store(true, std::memory_order_relaxed);
}

void window_geometry_note(Display *dpy, const XEvent &event) {
    switch (event.type) {
    case ConfigureNotify:
    case GravityNotify:
    case MapNotify:
    case UnmapNotify:
    case DestroyNotify:
        // StructureNotify reports come with the changed window in the event window's place.
        if (event.xany.window == window_x11_window || watched_ancestor(event.xany.window))
            geometry_changed.store(true, std::memory_order_relaxed);
        break;
    case ReparentNotify:
        // A window manager took the window into its frame, or let it go: watch the new ancestors.
        if (event.xany.window == window_x11_window || watched_ancestor(event.xany.window))
            window_geometry_watch(dpy, window_x11_window);
        break;
    case PropertyNotify:
        if (event.xproperty.window == window_x11_window)
            geometry_changed.store(true, std::memory_order_relaxed);
        break;
    default:
        break;
    }
}

bool platform_window_take_geometry_change() {
    {
        std::lock_guard<std::mutex> guard(window_x11_lock);
        // Without the layer's connection nothing is watched: every time may bring a change.
        if (!window_x11_window || !window_x11_display()) return true;
    }
    return geometry_changed.exchange(false, std::memory_order_relaxed);
}
