// What window.cpp and xdnd.cpp share: the layer's own X connection to the window and the window it
// adopted. freeglut's connection stays freeglut's; this one is drained on the window thread and asked by
// any thread, one at a time.
#pragma once

#include <X11/Xlib.h>
#include <mutex>

// Guards the connection and everything below. The window thread holds it while it drains events; a
// query from any thread holds it for its round trips.
extern std::mutex window_x11_lock;
// The adopted window; 0 before adoption.
extern Window window_x11_window;
// The lock for the calls that may come from any thread. Their round trips may read events for the
// window thread into the connection's queue, where its wait (window_wait.cpp) cannot see them: when the
// lock goes, the window thread is woken for them.
struct window_x11_query_lock {
    std::lock_guard<std::mutex> guard{window_x11_lock};
    ~window_x11_query_lock();
};
// The connection, opened on first use; null without a display. The caller holds the lock. Errors the
// server reports for its requests are counted, never fatal: other clients can hand us windows that vanish.
Display *window_x11_display();

// The window's keys (window_keys.cpp). All with the lock held.
struct platform_key_event;
// What a key event of the window is to the runtime, in *event. False when there is nothing to hand on
// (Scroll Lock alone, which turns the layer's toggle instead; a key the runtime has no use for).
bool x11_key_event(Display *dpy, const XKeyEvent &key, bool press, platform_key_event *event);
// Releases of every key still down (the focus went away, so the server sends their releases elsewhere),
// at most 255 of them into events. Returns how many.
int x11_keys_released(platform_key_event *events);

// The drop protocol (xdnd.cpp). All with the lock held.
// Prepares drops for the adopted window (its proxy window and atoms); drops stay refused until accepted.
void xdnd_adopt(Display *dpy, Window window);
// Advertises the window to drag sources, or withdraws it.
void xdnd_set_accepting(Display *dpy, bool accept);
// One event of the connection. Returns an accepted drop for the handler (called without the lock), or null.
struct platform_drop;
platform_drop *xdnd_handle_event(Display *dpy, XEvent &event);
// Gives up on a drop whose data never came.
void xdnd_check_timeout(Display *dpy);
// Hands an accepted drop to the runtime's handler. Without the lock: the handler may take its own.
void xdnd_deliver(platform_drop *drop);

// The window's geometry (window_geometry.cpp). With the lock held.
// Watches the window's ancestors for moves, along with the window itself (which selects its own
// structure and property reports).
void window_geometry_watch(Display *dpy, Window window);
// One event of the connection: notes a change of what the window's position and frame depend on.
void window_geometry_note(Display *dpy, const XEvent &event);
