// Window state through a real window: the title, focus, full screen, moving, hiding, the minimised state,
// the fixed-size hints, and files dropped by a drag source of the test's own (XDND), including drops the
// window must refuse or ignore. The probe program acts; this process watches the window and paces the
// probe through files in a directory of its own.
// gtest before Xlib: Xlib's None and Bool macros break gtest's templates.
#include <gtest/gtest.h>

#include "probe_pacing.h"
#include "x11_helpers.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Each test runs in the same order: SetUp opens the display and the pacing directory, start()
// launches the probe, go() and wait_for_report() step it along, and finish() collects its output.
// The checks combine what the X server says about the window with what the probe printed about
// itself.
struct WindowStateTest : ::testing::Test {
    Display *dpy = nullptr;
    go_directory go_dir;
    child_process child;

    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display: run through tools/test, which starts Xvfb";
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr) << "cannot open display " << getenv("DISPLAY");
        XSetErrorHandler(ignore_x_errors);
        // The directory has to exist before start(), which passes its location to the probe
        // through the environment.
        ASSERT_TRUE(go_dir.create());
    }
    // gtest runs this even when SetUp skipped or failed, hence the checks on both members. A test
    // that returns early through a failed ASSERT never reaches finish(), so its probe is still
    // recorded in child here.
    void TearDown() override {
        if (child.pid > 0) wait_for_exit(child, 1); // kills a probe a failed test left running
        if (dpy) XCloseDisplay(dpy);
    }
    void start(const char *scenario) {
        // Options from the caller's environment are kept and detect_leaks=0 is appended, because
        // the sanitizer lets a later setting override an earlier one.
        const char *asan = getenv("ASAN_OPTIONS");
        child = spawn_program(WINDOW_STATE_PROBE,
                              {std::string("ZV_PROBE=") + scenario, go_dir.env(),
                               std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"});
    }
    void go(const char *step) { go_dir.go(step); }
    // Reads the probe's reports until one begins with key (the probe has taken that step).
    std::string seen;
    // Reads whatever is in the pipe without blocking and keeps it in seen, so finish() can still
    // return the output from its first byte. The key must stand at the start of a line: after a
    // newline, or at position 0 for the first report. A match may come before the rest of that
    // line has been read, so only the lines before it are sure to be complete.
    bool wait_for_report(const std::string &key) {
        return poll_until([&] {
            pollfd p{child.out_fd, POLLIN, 0};
            char buffer[256];
            while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
                ssize_t n = read(child.out_fd, buffer, sizeof buffer);
                if (n <= 0) break;
                seen.append(buffer, size_t(n));
            }
            return seen.find("\n" + key) != std::string::npos || seen.rfind(key, 0) == 0;
        });
    }
    // Everything the probe reported, once it has ended with code 0.
    std::string finish() {
        // The exit is awaited before the rest of the pipe is read, so the text returned includes
        // the probe's last reports. Clearing child afterwards keeps TearDown from waiting for the
        // same process again.
        EXPECT_EQ(wait_for_exit(child, kTimeoutMs), 0);
        std::string out = seen + read_all(child.out_fd);
        read_all(child.err_fd);
        child = child_process{};
        return out;
    }
    // Translates the window's own origin to root coordinates, so the answer stays right when the
    // window sits inside another one, where its x and y attributes would be relative to that
    // parent.
    bool position_is(Window w, int x, int y) {
        int rx = 0, ry = 0;
        Window child_window;
        XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &rx, &ry, &child_window);
        return rx == x && ry == y;
    }
    // -1 is none of the X map states, so a window that no longer exists is not mistaken for a
    // hidden one (IsUnmapped).
    int map_state(Window w) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(dpy, w, &a)) return -1;
        return a.map_state;
    }
    int screen_width() { return DisplayWidth(dpy, DefaultScreen(dpy)); }
    int screen_height() { return DisplayHeight(dpy, DefaultScreen(dpy)); }
};

// The newline pins the end of the value: "full_width=64" is not found in "full_width=640".
bool has_line(const std::string &out, const std::string &line) {
    return out.find(line + "\n") != std::string::npos;
}

TEST_F(WindowStateTest, ProgramsTitleBecomesTheWindowName) {
    start("title");
    Window w = find_window_by_name(dpy, "Window state probe", kTimeoutMs);
    ASSERT_NE(w, 0u);
    // The probe idles until its window is closed, so without this request finish() would wait for
    // an exit that does not come.
    send_delete_window(dpy, w);
    EXPECT_TRUE(has_line(finish(), "title_set=1"));
}

TEST_F(WindowStateTest, TitleSetBeforeTheWindowExistsNamesItAtCreation) {
    start("early_title");
    Window w = find_window_by_name(dpy, "Titled before the window", kTimeoutMs);
    ASSERT_NE(w, 0u) << "the window was not created with the program's title";
    send_delete_window(dpy, w);
    std::string out = finish();
    EXPECT_TRUE(has_line(out, "exists_before=0")) << out;
    EXPECT_TRUE(has_line(out, "exists_after=1")) << out;
}

TEST_F(WindowStateTest, HasFocusFollowsTheInputFocus) {
    start("focus");
    Window w = find_window_by_name(dpy, "Untitled", kTimeoutMs);
    ASSERT_NE(w, 0u);
    XMoveWindow(dpy, w, 0, 0);
    XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
    XSync(dpy, False);
    go("focused");
    // The focus may move on only after this report. Were it taken away earlier, the probe could
    // poll without ever seeing itself focused and would report 1, its value for a timeout, instead
    // of -1.
    ASSERT_TRUE(wait_for_report("focused=")) << seen;

    Window other = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 700, 500, 50, 50, 0, 0, 0);
    XMapWindow(dpy, other);
    XSync(dpy, False);
    // The X server rejects a focus request for a window that is not yet viewable, and mapping
    // takes effect asynchronously, so the test waits here first.
    ASSERT_TRUE(poll_until([&] { return map_state(other) == IsViewable; }));
    XSetInputFocus(dpy, other, RevertToParent, CurrentTime);
    XSync(dpy, False);
    go("other");
    std::string out = finish();
    EXPECT_TRUE(has_line(out, "focused=-1")) << out;
    EXPECT_TRUE(has_line(out, "other=0")) << out;
    XDestroyWindow(dpy, other);
    // Destroying the focused window leaves the focus on its parent, the root. This puts it back to
    // following the pointer for whatever runs next on the display.
    XSetInputFocus(dpy, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(dpy, False);
}

TEST_F(WindowStateTest, FullScreenCoversTheScreenAndComesBackToTheFrameSize) {
    start("fullscreen");
    Window w = find_window_by_name(dpy, "Untitled", kTimeoutMs);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(wait_for_size(dpy, w, 640, 400, kTimeoutMs));
    // The starting size was confirmed first, so each later size change seen from here is the
    // answer to the step just released.
    go("start");
    EXPECT_TRUE(wait_for_size(dpy, w, screen_width(), screen_height(), kTimeoutMs));
    go("back");
    EXPECT_TRUE(wait_for_size(dpy, w, 640, 400, kTimeoutMs));
    std::string out = finish();
    EXPECT_TRUE(has_line(out, "requested=1")) << out;
    EXPECT_TRUE(has_line(out, "full_width=" + std::to_string(screen_width()))) << out;
    EXPECT_TRUE(has_line(out, "full_height=" + std::to_string(screen_height()))) << out;
    EXPECT_TRUE(has_line(out, "mode=0")) << out;
    EXPECT_TRUE(has_line(out, "window_width=640")) << out;
}

TEST_F(WindowStateTest, MoveHideShowMinimisedAndFixedSize) {
    start("screen");
    Window w = find_window_by_name(dpy, "Untitled", kTimeoutMs);
    ASSERT_NE(w, 0u);

    // The frame is fixed at the frame size: a window manager offers no resizing.
    ASSERT_TRUE(wait_for_size(dpy, w, 640, 400, kTimeoutMs));
    XSizeHints hints{};
    long supplied = 0;
    // Polled because the hints may reach the server later than the window's size. Equal minimum
    // and maximum sizes are what tell a window manager that the window cannot be resized.
    EXPECT_TRUE(poll_until([&] {
        return XGetWMNormalHints(dpy, w, &hints, &supplied) &&
               (hints.flags & (PMinSize | PMaxSize)) == (PMinSize | PMaxSize);
    }));
    EXPECT_EQ(hints.min_width, 640);
    EXPECT_EQ(hints.max_width, 640);
    EXPECT_EQ(hints.min_height, 400);
    EXPECT_EQ(hints.max_height, 400);

    // The probe makes this first move without waiting for a step. It is held at "moved" until the
    // position has been seen here, otherwise centring could replace (33, 44) before the check. The
    // later steps hold back hiding and showing in the same way.
    EXPECT_TRUE(poll_until([&] { return position_is(w, 33, 44); })) << "not moved to (33, 44)";
    go("moved");
    // On a 1024 x 768 screen this gives ((1024 - 640) / 2, (768 - 400) / 2) = (192, 184).
    int cx = (screen_width() - 640) / 2, cy = (screen_height() - 400) / 2;
    EXPECT_TRUE(poll_until([&] { return position_is(w, cx, cy); })) << "not centred";
    go("centred");
    EXPECT_TRUE(poll_until([&] { return map_state(w) == IsUnmapped; })) << "not hidden";
    go("unmapped");
    EXPECT_TRUE(poll_until([&] { return map_state(w) == IsViewable; })) << "not shown again";

    // Minimised as a window manager records it.
    Atom wm_state = XInternAtom(dpy, "WM_STATE", False);
    // The property holds the state and an icon window, here none. Xlib takes 32-bit property items
    // as an array of long, even where long has 64 bits, so the element type must stay long.
    long state[2] = {IconicState, 0};
    XChangeProperty(dpy, w, wm_state, wm_state, 32, PropModeReplace, reinterpret_cast<unsigned char *>(state),
                    2);
    // The server must have the property before the step file appears, since the probe starts
    // polling for the minimised state as soon as it sees that file.
    XSync(dpy, False);
    go("minimised");

    std::string out = finish();
    EXPECT_TRUE(has_line(out, "desktop_width=" + std::to_string(screen_width()))) << out;
    EXPECT_TRUE(has_line(out, "desktop_height=" + std::to_string(screen_height()))) << out;
    EXPECT_TRUE(has_line(out, "exists=1")) << out;
    // The probe's handle must be the X window id that this process found by name, printed in
    // decimal.
    EXPECT_TRUE(has_line(out, "handle=" + std::to_string(w))) << out;
    EXPECT_TRUE(has_line(out, "hidden=-1")) << out;
    EXPECT_TRUE(has_line(out, "shown=0")) << out;
    EXPECT_TRUE(has_line(out, "iconic_before=0")) << out;
    EXPECT_TRUE(has_line(out, "iconic=-1")) << out;
}

// The window moves into frames of the test's own, as a reparenting window manager would put it; freeglut
// reports none of it, and the program still reads the frame's border and header at once. Then the last
// frame moves, which tells the window itself nothing: the cached position follows all the same.
TEST_F(WindowStateTest, CachedFrameValuesFollowAnUnreportedFrameChange) {
    start("frame");
    Window w = find_window_by_name(dpy, "Untitled", kTimeoutMs);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(wait_for_size(dpy, w, 640, 400, kTimeoutMs));
    struct {
        int frame_x, frame_y, border, header;
    } frames[] = {{20, 30, 4, 27}, {50, 10, 9, 3}, {5, 60, 0, 41}};
    int round = 0;
    Window last_frame = 0;
    for (const auto &f : frames) {
        round++;
        Window frame = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), f.frame_x, f.frame_y,
                                           640 + 2 * f.border, 400 + f.header + f.border, 0, 0, 0);
        XMapWindow(dpy, frame);
        XReparentWindow(dpy, w, frame, f.border, f.header);
        XSync(dpy, False);
        go(("frame" + std::to_string(round)).c_str());
        const std::string n = std::to_string(round);
        ASSERT_TRUE(wait_for_report("read" + n)) << seen;
        EXPECT_TRUE(has_line(seen, "x" + n + "=" + std::to_string(f.frame_x + f.border))) << seen;
        EXPECT_TRUE(has_line(seen, "y" + n + "=" + std::to_string(f.frame_y + f.header))) << seen;
        EXPECT_TRUE(has_line(seen, "border" + n + "=" + std::to_string(f.border))) << seen;
        EXPECT_TRUE(has_line(seen, "header" + n + "=" + std::to_string(f.header))) << seen;
        last_frame = frame;
    }
    XMoveWindow(dpy, last_frame, 70, 80);
    XSync(dpy, False);
    go("moved");
    ASSERT_TRUE(wait_for_report("moved_y")) << seen;
    EXPECT_TRUE(has_line(seen, "moved_x=70")) << seen;
    EXPECT_TRUE(has_line(seen, "moved_y=121")) << seen; // the header of 41 stays above the window
    finish();
}

// ---- a drag source of the test's own ----

struct drag_source {
    // Borrowed from the fixture. The destructor still uses it, so a source must go out of scope
    // before TearDown closes the display, as a local of the test body does.
    Display *dpy;
    // Never mapped. It only gives the drag an identity: it owns the selection, and the target's
    // answers are addressed to it.
    Window window;
    std::string data; // what it hands over as text/uri-list
    bool incremental = false;
    Atom aware, proxy_atom, enter, position, status, leave, drop, finished, selection, copy, uri_list;

    explicit drag_source(Display *d) : dpy(d) {
        window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
        aware = atom("XdndAware");
        proxy_atom = atom("XdndProxy");
        enter = atom("XdndEnter");
        position = atom("XdndPosition");
        status = atom("XdndStatus");
        leave = atom("XdndLeave");
        drop = atom("XdndDrop");
        finished = atom("XdndFinished");
        selection = atom("XdndSelection");
        copy = atom("XdndActionCopy");
        uri_list = atom("text/uri-list");
    }
    ~drag_source() { XDestroyWindow(dpy, window); }
    Atom atom(const char *name) { return XInternAtom(dpy, name, False); }

    // Reads a single 32-bit item, which Xlib delivers as a long. The result is 0 when the property
    // is missing, has another type or is empty, so callers can treat 0 as no window or no version.
    long window_property(Window w, Atom property, Atom type) {
        Atom actual;
        int format;
        unsigned long count, after;
        unsigned char *bytes = nullptr;
        long value = 0;
        if (XGetWindowProperty(dpy, w, property, 0, 1, False, type, &actual, &format, &count, &after,
                               &bytes) == Success &&
            actual == type && count == 1)
            value = reinterpret_cast<long *>(bytes)[0];
        if (bytes) XFree(bytes);
        return value;
    }
    // Where the messages for target go: its proxy when the proxy names itself, as the protocol asks.
    Window destination(Window target) {
        // The second lookup guards against a leftover property: a proxy id whose window is gone,
        // or now belongs to something else, does not name itself, and the target is then addressed
        // directly.
        Window proxy = Window(window_property(target, proxy_atom, XA_WINDOW));
        if (proxy && Window(window_property(proxy, proxy_atom, XA_WINDOW)) == proxy) return proxy;
        return target;
    }
    // The event's window field keeps naming the target even when the message is delivered to a
    // proxy, which is how the proxy knows whom it is for. With an empty event mask the server
    // delivers to the client that created the destination window.
    void send(Window target, Atom type, long source, long l1, long l2, long l3, long l4) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = target;
        e.xclient.message_type = type;
        e.xclient.format = 32;
        e.xclient.data.l[0] = source;
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent(dpy, destination(target), False, NoEventMask, &e);
        XSync(dpy, False);
    }
    // Waits for a client message of this type, answering requests for the data meanwhile.
    bool wait_for(Atom type, XClientMessageEvent *out) {
        // Messages of other types are taken off the queue and dropped, so replies must be awaited
        // in the order they arrive. Answering selection requests inside this loop is essential:
        // the target asks for the data before it can send XdndFinished, and nothing else in this
        // process would serve it.
        return poll_until([&] {
            while (XPending(dpy)) {
                XEvent e;
                XNextEvent(dpy, &e);
                if (e.type == SelectionRequest) answer(e.xselectionrequest);
                if (e.type == ClientMessage && e.xclient.message_type == type) {
                    *out = e.xclient;
                    return true;
                }
            }
            return false;
        });
    }
    // The reply repeats the request's fields so that the requestor can match it. Its property
    // stays None, which means refusal, unless data was stored; the data is written before the
    // notification because the requestor reads it on receiving that.
    void answer(const XSelectionRequestEvent &r) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        reply.xselection.property = None;
        if (r.target == uri_list && r.property != None && incremental) {
            // Announces a transfer in pieces, which the window refuses rather than wait for.
            long size = long(data.size());
            XChangeProperty(dpy, r.requestor, r.property, atom("INCR"), 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(&size), 1);
            reply.xselection.property = r.property;
        } else if (r.target == uri_list && r.property != None) {
            XChangeProperty(dpy, r.requestor, r.property, uri_list, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(data.data()), int(data.size()));
            reply.xselection.property = r.property;
        }
        XSendEvent(dpy, r.requestor, False, NoEventMask, &reply);
        XSync(dpy, False);
    }
    // A whole drag and drop of list onto target. Returns the target's XdndStatus and XdndFinished.
    bool drag_and_drop(Window target, const std::string &list, XClientMessageEvent *status_out,
                       XClientMessageEvent *finished_out) {
        // The data and the selection ownership are in place before the first message, so the
        // target can ask for the list at any point of the drag.
        data = list;
        XSetSelectionOwner(dpy, selection, window, CurrentTime);
        // The top byte carries the protocol version, 5. The lowest bit is clear, meaning that the
        // types offered fit in the message itself, here just the one.
        send(target, enter, long(window), 5L << 24, long(uri_list), 0, 0);
        // The pointer position is packed as x in the upper and y in the lower 16 bits: (10, 10) in
        // root coordinates.
        send(target, position, long(window), 0, (10L << 16) | 10, CurrentTime, long(copy));
        // The drop waits for the target's status but is sent whatever that status says. The caller
        // judges acceptance from the two messages returned.
        if (!wait_for(status, status_out)) return false;
        send(target, drop, long(window), 0, CurrentTime, 0, 0);
        return wait_for(finished, finished_out);
    }
};

std::string file_uri(const std::string &path) {
    std::string uri = "file://";
    for (char c : path) uri += c == ' ' ? std::string("%20") : std::string(1, c);
    return uri;
}

// The probe goes on as soon as its count of dropped files is above zero, so everything sent before
// the good drop must add nothing. A stray entry would show up in the total or the names compared
// at the end.
TEST_F(WindowStateTest, DroppedFilesArriveOneByOneAndBadDropsAreRefusedOrIgnored) {
    start("drop");
    Window w = find_window_by_name(dpy, "Untitled", kTimeoutMs);
    ASSERT_NE(w, 0u);
    drag_source source(dpy);
    // The probe switches file dropping on by itself, without a step to wait for, so the property
    // it leads to is the signal that drags can begin.
    ASSERT_TRUE(poll_until([&] { return source.window_property(w, source.aware, XA_ATOM) == 5; }))
        << "the window never became a drop target (XdndAware 5)";

    // Messages that are no drag of anyone's: a drop from a window that does not exist, a drag that
    // enters from one (the answers go nowhere), and a message type of no protocol.
    const long ghost = 0x7ffffff0;
    source.send(w, source.drop, ghost, 0, CurrentTime, 0, 0);
    source.send(w, source.enter, ghost, 5L << 24, long(source.uri_list), 0, 0);
    source.send(w, source.position, ghost, 0, (10L << 16) | 10, CurrentTime, long(source.copy));
    source.send(w, source.leave, ghost, 0, 0, 0, 0);
    source.send(w, source.atom("ZV_NOT_XDND"), long(source.window), 0, 0, 0, 0);

    // A drop of nothing local is refused, and so is one whose data would come in pieces.
    XClientMessageEvent status{}, finished{};
    ASSERT_TRUE(source.drag_and_drop(w, "http://example.com/a.png\r\n", &status, &finished));
    EXPECT_EQ(Window(status.data.l[0]), w);
    // Bit 0 of the second item says whether the drop was accepted, and the third item is the
    // action performed, None for a refusal.
    EXPECT_EQ(finished.data.l[1] & 1, 0) << "a drop of an http URI was accepted";
    EXPECT_EQ(Atom(finished.data.l[2]), Atom(None));

    source.incremental = true;
    // This URI is a local file, unlike the one before, so the refusal can only come from the way
    // the data is transferred.
    ASSERT_TRUE(source.drag_and_drop(w, "file:///tmp/incr\r\n", &status, &finished));
    EXPECT_EQ(finished.data.l[1] & 1, 0) << "an incremental transfer was accepted";
    source.incremental = false;

    const std::string spaced = "/tmp/zv drop/a b.png";
    // The path is 309 characters long, with a last component longer than common file systems
    // allow. No file is created: only the names travel.
    const std::string long_name = "/tmp/" + std::string(300, 'L') + ".txt";
    // In text/uri-list a line starting with # is a comment and each line ends in CR LF, so these
    // three lines carry two files and the probe must report total=2.
    ASSERT_TRUE(source.drag_and_drop(
        w, "# two files\r\n" + file_uri(spaced) + "\r\n" + file_uri(long_name) + "\r\n", &status, &finished));
    EXPECT_EQ(status.data.l[1] & 1, 1) << "the window did not accept the drag";
    EXPECT_EQ(Atom(status.data.l[4]), source.copy);
    EXPECT_EQ(Window(finished.data.l[0]), w);
    EXPECT_EQ(finished.data.l[1] & 1, 1) << "the drop was refused";
    EXPECT_EQ(Atom(finished.data.l[2]), source.copy);

    std::string out = finish();
    // Comparing the whole output also proves the order of the names, that the escaped spaces were
    // decoded, and that reading past the last name gives an empty one.
    EXPECT_EQ(out,
              "filedrop=-1\ntotal=2\nname=" + spaced + "\nname=" + long_name + "\nafter=\ntotal_after=0\n");
}

} // namespace
