// The window thread's wait between redraw requests: it ends early when freeglut's connection or the
// layer's own has events, or when another thread wakes it (a request queued for the window thread).
#include "../platform.h"
#include "window_x11.h"

#include <GL/glx.h>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Made once, on first use from any thread; never closed (the process ends around it).
int wake_fd() {
    static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}

void drain_wakes(int fd) {
    uint64_t count = 0;
    while (read(fd, &count, sizeof count) > 0) {
    }
}

// The connection's socket, or -1 when there is nothing to wait for on it. Requests still in its buffer
// go out first (a reshape freeglut asked for is answered by an event this wait must see), and events
// already read into its queue count as arrived.
int connection_fd(Display *dpy, bool *queued) {
    if (!dpy) return -1;
    XFlush(dpy);
    if (XEventsQueued(dpy, QueuedAlready) > 0) *queued = true;
    return ConnectionNumber(dpy);
}

} // namespace

bool platform_window_wait(int64_t ms) {
    bool queued = false;
    pollfd fds[3];
    nfds_t count = 0;
    // freeglut's connection is the current GL context's; the window thread alone uses it.
    const int glut_fd = connection_fd(glXGetCurrentDisplay(), &queued);
    if (glut_fd >= 0) fds[count++] = {glut_fd, POLLIN, 0};
    {
        std::lock_guard<std::mutex> guard(window_x11_lock);
        const int layer_fd = window_x11_window ? connection_fd(window_x11_display(), &queued) : -1;
        if (layer_fd >= 0) fds[count++] = {layer_fd, POLLIN, 0};
    }
    const int wake = wake_fd();
    pollfd *wake_entry = nullptr;
    if (wake >= 0) {
        wake_entry = &fds[count];
        fds[count++] = {wake, POLLIN, 0};
    }
    if (queued) return true;
    int ready = poll(fds, count, ms > 0 ? int(ms) : 0);
    if (ready < 0 && errno == EINTR) ready = 1; // a signal: look again at once
    if (ready > 0 && wake_entry && (wake_entry->revents & POLLIN)) drain_wakes(wake);
    return ready > 0;
}

void platform_window_wake() {
    const int fd = wake_fd();
    if (fd < 0) return;
    const uint64_t one = 1;
    ssize_t written = write(fd, &one, sizeof one);
    (void)written; // a full counter is already a wake-up
}

window_x11_query_lock::~window_x11_query_lock() {
    Display *dpy = window_x11_display();
    if (dpy && window_x11_window && XEventsQueued(dpy, QueuedAlready) > 0) platform_window_wake();
}
