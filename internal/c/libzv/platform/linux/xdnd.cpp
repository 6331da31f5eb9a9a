// Files dropped on the window through the XDND protocol (version 5). The window names a proxy window of
// this connection's own (XdndProxy), so drag sources send their messages here, where the window thread
// reads them, instead of to freeglut's connection; the dropped data is fetched into the proxy too.
// Everything a drag source sends is checked: a message for another window, from a source that did not
// enter, or naming a window that has gone is ignored, and a selection that never arrives is given up.
#include "../platform.h"
#include "uri_list.h"
#include "window_x11.h"

#include <X11/Xatom.h>
#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr long xdnd_version = 5;
constexpr long oldest_version = 3; // the first with the type list and actions we rely on
constexpr long max_types = 1024;   // a longer XdndTypeList is not read past this
// 4 MiB of names is far beyond any real drop; a larger property is refused unread.
constexpr long max_data_longs = 1 << 20;
constexpr int selection_timeout_ms = 3000;

enum atom_index {
    XdndAware,
    XdndProxy,
    XdndEnter,
    XdndPosition,
    XdndStatus,
    XdndLeave,
    XdndDrop,
    XdndFinished,
    XdndSelection,
    XdndTypeList,
    XdndActionCopy,
    text_uri_list,
    INCR,
    transfer_property,
    atom_count
};
const char *atom_names[atom_count] = {"XdndAware",     "XdndProxy",       "XdndEnter",      "XdndPosition",
                                      "XdndStatus",    "XdndLeave",       "XdndDrop",       "XdndFinished",
                                      "XdndSelection", "XdndTypeList",    "XdndActionCopy", "text/uri-list",
                                      "INCR",          "ZORVIK_DROP_DATA"};
Atom atoms[atom_count];

Window target = 0; // the program's window, as drag sources see it
Window proxy = 0;  // ours: receives the messages and the data
bool accepting = false;
void (*drop_handler)(platform_drop *) = nullptr; // window thread

// The drag in progress: set by XdndEnter, cleared by XdndLeave or at the end of a drop.
struct drag {
    Window source = 0;
    bool offers_uri_list = false;
    bool awaiting_data = false; // XdndDrop accepted, waiting for SelectionNotify
    std::chrono::steady_clock::time_point deadline;
} current;

void send_to_source(Display *dpy, Window source, Atom type, long l1, long l2) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = dpy;
    event.xclient.window = source;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(target);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = 0;
    event.xclient.data.l[4] = l2;
    if (type == atoms[XdndFinished]) {
        event.xclient.data.l[2] = l2; // XdndFinished carries the action in its third word
        event.xclient.data.l[4] = 0;
    }
    XSendEvent(dpy, source, False, NoEventMask, &event);
    XFlush(dpy);
}

void finish(Display *dpy, bool accepted) {
    send_to_source(dpy, current.source, atoms[XdndFinished], accepted ? 1 : 0,
                   accepted ? long(atoms[XdndActionCopy]) : long(None));
    current = drag{};
}

bool offers_uri_list(Display *dpy, const XClientMessageEvent &enter) {
    if (!(enter.data.l[1] & 1)) {
        for (int i = 2; i <= 4; i++)
            if (Atom(enter.data.l[i]) == atoms[text_uri_list]) return true;
        return false;
    }
    // More than three types: they are listed on the source window.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    bool found = false;
    if (XGetWindowProperty(dpy, Window(enter.data.l[0]), atoms[XdndTypeList], 0, max_types, False, XA_ATOM,
                           &type, &format, &count, &after, &data) == Success &&
        type == XA_ATOM && format == 32 && data) {
        const long *types = reinterpret_cast<const long *>(data);
        for (unsigned long i = 0; i < count && !found; i++) found = Atom(types[i]) == atoms[text_uri_list];
    }
    if (data) XFree(data);
    return found;
}

// The names of a drop whose data has arrived in the transfer property; empty to refuse it.
std::vector<std::string> read_dropped_names(Display *dpy, Atom property) {
    std::vector<std::string> names;
    if (property == None) return names; // the source could not convert
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    int status = XGetWindowProperty(dpy, proxy, property, 0, max_data_longs, False, AnyPropertyType, &type,
                                    &format, &count, &after, &data);
    if (status == Success && type == atoms[text_uri_list] && format == 8 && after == 0 && data)
        names = uri_list_local_paths(std::string_view(reinterpret_cast<const char *>(data), count));
    if (data) XFree(data);
    // An incremental transfer starts when its INCR property is deleted; leaving it refuses the transfer.
    if (status == Success && type != atoms[INCR]) XDeleteProperty(dpy, proxy, property);
    return names;
}

void on_client_message(Display *dpy, const XClientMessageEvent &m) {
    if (m.format != 32 || (m.window != target && m.window != proxy)) return;
    Window source = Window(m.data.l[0]);
    if (m.message_type == atoms[XdndEnter]) {
        long version = (m.data.l[1] >> 24) & 0xFF;
        if (current.awaiting_data || version < oldest_version || source == 0) return;
        current = drag{};
        current.source = source;
        current.offers_uri_list = offers_uri_list(dpy, m);
        return;
    }
    if (current.source == 0 || source != current.source || current.awaiting_data) return;
    bool acceptable = accepting && current.offers_uri_list && drop_handler;
    if (m.message_type == atoms[XdndPosition]) {
        // Accept while the pointer moves (bit 1: keep sending positions), for copying only.
        send_to_source(dpy, source, atoms[XdndStatus], acceptable ? 3 : 2,
                       acceptable ? long(atoms[XdndActionCopy]) : long(None));
    } else if (m.message_type == atoms[XdndLeave]) {
        current = drag{};
    } else if (m.message_type == atoms[XdndDrop]) {
        if (!acceptable) {
            finish(dpy, false);
            return;
        }
        XDeleteProperty(dpy, proxy, atoms[transfer_property]);
        XConvertSelection(dpy, atoms[XdndSelection], atoms[text_uri_list], atoms[transfer_property], proxy,
                          Time(m.data.l[2]));
        XFlush(dpy);
        current.awaiting_data = true;
        current.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(selection_timeout_ms);
    }
}

platform_drop *on_selection(Display *dpy, const XSelectionEvent &s) {
    if (!current.awaiting_data || s.requestor != proxy || s.selection != atoms[XdndSelection]) return nullptr;
    std::vector<std::string> names = read_dropped_names(dpy, s.property);
    if (names.empty() || !drop_handler) {
        finish(dpy, false);
        return nullptr;
    }
    platform_drop *drop = platform_drop_new();
    for (const std::string &name : names) platform_drop_add(drop, name);
    finish(dpy, true);
    return drop;
}

} // namespace

void xdnd_adopt(Display *dpy, Window window) {
    XInternAtoms(dpy, const_cast<char **>(atom_names), atom_count, False, atoms);
    target = window;
    proxy = XCreateWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, 0,
                          nullptr);
    // A proxy names itself, so sources can tell it from one left over by a client that has gone.
    XChangeProperty(dpy, proxy, atoms[XdndProxy], XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&proxy), 1);
    current = drag{};
    accepting = false;
}

void xdnd_set_accepting(Display *dpy, bool accept) {
    if (!target || !proxy) return;
    accepting = accept;
    if (accept) {
        long version = xdnd_version;
        for (Window w : {target, proxy})
            XChangeProperty(dpy, w, atoms[XdndAware], XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(&version), 1);
        XChangeProperty(dpy, target, atoms[XdndProxy], XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&proxy), 1);
    } else {
        XDeleteProperty(dpy, target, atoms[XdndAware]);
        XDeleteProperty(dpy, proxy, atoms[XdndAware]);
        XDeleteProperty(dpy, target, atoms[XdndProxy]);
    }
}

platform_drop *xdnd_handle_event(Display *dpy, XEvent &event) {
    if (!proxy) return nullptr;
    if (event.type == ClientMessage) on_client_message(dpy, event.xclient);
    if (event.type == SelectionNotify) return on_selection(dpy, event.xselection);
    return nullptr;
}

void xdnd_check_timeout(Display *dpy) {
    if (current.awaiting_data && std::chrono::steady_clock::now() > current.deadline) finish(dpy, false);
}

void xdnd_deliver(platform_drop *drop) {
    if (drop_handler)
        drop_handler(drop);
    else
        platform_drop_finish(drop);
}

void platform_window_set_drop_handler(void (*handler)(platform_drop *)) {
    std::lock_guard<std::mutex> guard(window_x11_lock);
    drop_handler = handler;
}
