#include "x11_helpers.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

// The caller owns both descriptors in the result. If only the spawn fails, pid is -1 but the
// descriptors are still valid and read as empty, because the write ends are closed below. If a
// pipe cannot be made, all three fields stay -1.
child_process spawn_program(const std::string &program, const std::vector<std::string> &extra_env) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    // An extra entry replaces the inherited one of the same name.
    auto name_of = [](const std::string &e) { return e.substr(0, e.find('=')); };
    std::vector<std::string> env_store;
    // Dropping the inherited entry matters because getenv in the child would find whichever
    // duplicate comes first. With an extra "DISPLAY=:4711", an inherited "DISPLAY=:99" is left out
    // and only the new one is passed.
    for (char **e = environ; *e; e++) {
        bool replaced = false;
        for (auto &x : extra_env) replaced = replaced || name_of(x) == name_of(*e);
        if (!replaced) env_store.emplace_back(*e);
    }
    for (auto &e : extra_env) env_store.push_back(e);
    // These pointers lead into the strings of env_store, so it must be complete by now: a later
    // push_back could move the strings and leave the pointers dangling.
    std::vector<char *> envp;
    for (auto &e : env_store) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string prog = program;
    char *argv[] = {prog.data(), nullptr};

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    posix_spawn_file_actions_addclose(&fa, err[0]);
    // A process group of its own, so the child's own children go with it (see wait_for_exit).
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Group 0 means a new group whose id is the child's own pid, which is what lets wait_for_exit
    // address it as -c.pid.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    child_process c;
    if (posix_spawn(&c.pid, program.c_str(), &fa, &attr, argv, envp.data()) != 0) c.pid = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    // The parent must give up its write ends, or read_all would wait forever for an end of file.
    close(out[1]);
    close(err[1]);
    c.out_fd = out[0];
    c.err_fd = err[0];
    return c;
}

int wait_for_exit(child_process &c, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int status = 0;
    // The whole group goes at the end: a child the program started would keep the program's X
    // connection, and with it its window, open for later tests to find by name.
    for (;;) {
        pid_t r = waitpid(c.pid, &status, WNOHANG);
        if (r == c.pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-c.pid, SIGKILL);
            // Blocks only briefly after SIGKILL and reaps the child, so no zombie is left behind.
            waitpid(c.pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The child is already reaped here; this reaches whatever it left in its group. Their copies
    // of the pipe's write ends close too, so a following read_all can end. With nobody left the
    // call just fails, which is fine.
    kill(-c.pid, SIGKILL);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by SIGSEGV (11) gives 139.
    return 128 + WTERMSIG(status);
}

// Closes fd itself, so call it once per stream. A read error other than EINTR ends the text like
// an end of file.
std::string read_all(int fd) {
    std::string text;
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            text.append(buf, size_t(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    close(fd);
    return text;
}

// Keep passing the same seen string: one read may bring several reports, and a later call then
// finds its key in the text already gathered.
bool wait_for_report(child_process &c, std::string &seen, const std::string &key, int timeout_ms) {
    return poll_until(
        [&] {
            pollfd p{c.out_fd, POLLIN, 0};
            char buf[256];
            // The zero timeout makes this take only what is waiting, so read cannot block past the
            // deadline.
            while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
                ssize_t n = read(c.out_fd, buf, sizeof buf);
                if (n <= 0) break;
                seen.append(buf, size_t(n));
            }
            // The key counts only at the start of the text or right after a newline: "x=" matches
            // in "a=1\nx=2" but not in "max=2".
            return seen.rfind(key, 0) == 0 || seen.find("\n" + key) != std::string::npos;
        },
        timeout_ms);
}

std::string window_name(Display *dpy, Window w) {
    // WM_NAME's type differs between clients (STRING from freeglut, STRING or a UTF-8 type from GTK's
    // message dialogs); the names the tests look for are ASCII, so the bytes are taken as they are.
    XTextProperty prop{};
    std::string result;
    if (!XGetWMName(dpy, w, &prop) || !prop.value) return result;
    // At format 8, nitems is a byte count; other formats give an empty name.
    if (prop.format == 8) result.assign(reinterpret_cast<const char *>(prop.value), prop.nitems);
    XFree(prop.value);
    return result;
}

// Looks only at direct children of the root, where top-level windows sit when no window manager
// reparents them. The body runs before the clock is checked, so a timeout of 0 still looks once.
Window find_window_by_name(Display *dpy, const std::string &name, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
        Window root_return, parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(dpy, DefaultRootWindow(dpy), &root_return, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; i++) {
                XWindowAttributes a{};
                // A window can vanish between the query and these calls. With ignore_x_errors
                // installed that shows as a failed call, and the window is passed over.
                if (window_name(dpy, children[i]) == name && XGetWindowAttributes(dpy, children[i], &a) &&
                    a.map_state == IsViewable)
                    found = children[i];
            }
            if (children) XFree(children);
        }
        if (found) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return 0;
}

void send_delete_window(Display *dpy, Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(dpy, w, False, NoEventMask, &ev);
    XSync(dpy, False);
}

bool wait_for_size(Display *dpy, Window w, int width, int height, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
        XWindowAttributes a{};
        if (XGetWindowAttributes(dpy, w, &a) && a.width == width && a.height == height) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

void press_return_in(Display *dpy, Window w) {
    // Focus has to be set first, as the faked keys go to whichever window holds it. The window
    // must be viewable, or the server refuses the request.
    XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
    KeyCode kc = XKeysymToKeycode(dpy, XK_Return);
    XTestFakeKeyEvent(dpy, kc, True, CurrentTime);
    XTestFakeKeyEvent(dpy, kc, False, CurrentTime);
    XSync(dpy, False);
}

unsigned long window_pixel(Display *dpy, Window w, int x, int y) {
    XImage *img = XGetImage(dpy, w, x, y, 1, 1, AllPlanes, ZPixmap);
    // No masked colour can equal this value, so a failed read never passes for a pixel. XGetImage
    // fails, for one, when the pixel lies off screen.
    if (!img) return ~0ul;
    unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
}

bool focus_window(Display *dpy, Window w, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
        // Repeated every round, since a request made before the window is viewable has no effect.
        XRaiseWindow(dpy, w);
        XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
        XSync(dpy, False);
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(dpy, &focus, &revert);
        if (focus == w) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

Window create_plain_window(Display *dpy, int x, int y, int width, int height) {
    Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), x, y, unsigned(width), unsigned(height), 0, 0,
                                   WhitePixel(dpy, DefaultScreen(dpy)));
    // Must come before mapping, or the MapNotify awaited below could be missed and the loop would
    // never end.
    XSelectInput(dpy, w, StructureNotifyMask);
    XMapRaised(dpy, w);
    // Focus can only go to a viewable window.
    for (;;) {
        XEvent ev;
        // Other events queued on this connection are discarded while waiting.
        XNextEvent(dpy, &ev);
        if (ev.type == MapNotify && ev.xmap.window == w) break;
    }
    return w;
}

void fake_key(Display *dpy, KeySym sym, bool press) {
    KeyCode kc = XKeysymToKeycode(dpy, sym);
    // Keycode 0 means the keymap has no key for this keysym.
    if (!kc) return;
    XTestFakeKeyEvent(dpy, kc, press ? True : False, CurrentTime);
    XSync(dpy, False);
}

void tap_key(Display *dpy, KeySym sym) {
    fake_key(dpy, sym, true);
    fake_key(dpy, sym, false);
}

unsigned lock_modifier(Display *dpy, KeySym lock) {
    return lock == XK_Caps_Lock ? LockMask : XkbKeysymToModifiers(dpy, lock);
}

bool modifier_locked(Display *dpy, unsigned mask) {
    XkbStateRec state{};
    if (XkbGetState(dpy, XkbUseCoreKbd, &state) != Success) return false;
    return (state.locked_mods & mask) != 0;
}

void set_modifier_locked(Display *dpy, unsigned mask, bool locked) {
    // The first mask picks the bits to change and the second gives their values, so other locks
    // keep their state.
    XkbLockModifiers(dpy, XkbUseCoreKbd, mask, locked ? mask : 0);
    XSync(dpy, False);
}

bool indicator_lit(Display *dpy, const char *name) {
    Bool on = False;
    XkbGetNamedIndicator(dpy, XInternAtom(dpy, name, False), nullptr, &on, nullptr, nullptr);
    return on;
}

void set_indicator(Display *dpy, const char *name, bool lit) {
    XkbSetNamedIndicator(dpy, XInternAtom(dpy, name, False), True, lit ? True : False, False, nullptr);
    XSync(dpy, False);
}

// Xlib's default handler would end the test process on the first error; with this one, failures
// show only in the return values of the calls.
int ignore_x_errors(Display *, XErrorEvent *) {
    return 0;
}

bool poll_until(const std::function<bool()> &done, int timeout_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

window_picture blank_picture(int width, int height, uint32_t rgb) {
    window_picture p;
    p.width = width;
    p.height = height;
    p.rgb.assign(size_t(width) * size_t(height), rgb);
    return p;
}

window_picture capture_window_picture(Display *dpy, Window w, int width, int height) {
    XImage *im = XGetImage(dpy, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!im) return {};
    window_picture p = blank_picture(width, height);
    // Masking to 24 bits also keeps captured values below kAnyColour.
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) p.at(x, y) = uint32_t(XGetPixel(im, x, y)) & 0xFFFFFF;
    XDestroyImage(im);
    return p;
}

std::string picture_difference(const window_picture &got, const window_picture &want) {
    if (got.width != want.width || got.height != want.height) return "no picture could be read";
    size_t count = 0, first = 0;
    // count++ is reached only on a mismatch and yields 0 just once, so first keeps the earliest
    // index.
    for (size_t i = 0; i < want.rgb.size(); i++)
        if (want.rgb[i] != kAnyColour && got.rgb[i] != want.rgb[i] && count++ == 0) first = i;
    if (!count) return "";
    char text[160];
    // Rows are stored one after another: at width 640, index 1283 is reported as (3, 2).
    snprintf(text, sizeof text, "%zu pixels differ, first at (%d, %d): %06X instead of %06X", count,
             int(first % size_t(want.width)), int(first / size_t(want.width)), got.rgb[first],
             want.rgb[first]);
    return text;
}

std::string wait_for_window_picture(Display *dpy, Window w, const window_picture &want, int timeout_ms) {
    std::string last = "window never had the expected size";
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
        // Only the top-left part of want's size is compared, so a larger window can match; one too
        // small gives no picture.
        last = picture_difference(capture_window_picture(dpy, w, want.width, want.height), want);
        if (last.empty()) return last;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < until);
    return last;
}
