// The window-thread message queue, its cache of window values, and the message classes.
#include "libzv/src/threads/glut_message.h"

#include "libzv/platform/platform.h"
#include "libzv/src/threads/window_thread_state.h"

#include <GL/freeglut.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace {

// Heap objects that are never freed: the process may end through exit() while other threads still
// queue, so nothing here may have a destructor that runs at exit.
libzv_mutex *const queue_lock = libzv_mutex_new();
std::deque<glut_message *> *const queue = new std::deque<glut_message *>;
// Window values the window thread refreshes at the top of every idle callback. Atomic rather than under
// queue_lock: the window thread holds that lock while it executes messages, and a reader of these must
// never wait for a message to finish.
std::atomic<int> cached_window_x, cached_window_y, cached_border_width, cached_header_height;

void refresh_cached_window_values() {
    cached_window_x = glutGet(GLUT_WINDOW_X);
    cached_window_y = glutGet(GLUT_WINDOW_Y);
    cached_border_width = glutGet(GLUT_WINDOW_BORDER_WIDTH);
    cached_header_height = glutGet(GLUT_WINDOW_HEADER_HEIGHT);
}

} // namespace

glut_message::glut_message(bool wait) {
    if (wait) {
        reply = new completion;
        completion_init(reply);
    }
}

glut_message::~glut_message() {
    if (reply) {
        completion_wait(reply);
        completion_clear(reply);
        delete reply;
    }
}

void glut_message::wait_for_response() {
    if (reply) completion_wait(reply);
}

void glut_message_set_cursor::execute() {
    glutSetCursor(style);
}
void glut_message_warp_pointer::execute() {
    glutWarpPointer(x, y);
}
void glut_message_get::execute() {
    response = glutGet(GLenum(id));
}
void glut_message_iconify_window::execute() {
    glutIconifyWindow();
}
void glut_message_position_window::execute() {
    glutPositionWindow(x, y);
}
void glut_message_show_window::execute() {
    glutShowWindow();
}
void glut_message_hide_window::execute() {
    glutHideWindow();
}

glut_message_set_window_title::glut_message_set_window_title(const char *text)
    : glut_message(false), title(strdup(text ? text : "")) {}
glut_message_set_window_title::~glut_message_set_window_title() {
    free(title);
}
void glut_message_set_window_title::execute() {
    if (title) glutSetWindowTitle(title);
}

void glut_message_exit_program::execute() {
    exit(exit_code);
}

void libzv_queue_glut_message(glut_message *msg) {
    if (libzv_is_glut_up()) {
        libzv_mutex_lock(queue_lock);
        queue->push_back(msg);
        libzv_mutex_unlock(queue_lock);
        // The window thread may be waiting out its redraw period.
        platform_window_wake();
    } else if (msg->reply) {
        completion_finish(msg->reply);
    } else {
        delete msg;
    }
}

bool libzv_glut_messages_waiting() {
    libzv_mutex_lock(queue_lock);
    const bool waiting = !queue->empty();
    libzv_mutex_unlock(queue_lock);
    return waiting;
}

void libzv_process_glut_queue() {
    libzv_mutex_lock(queue_lock);
    // Under the lock: a waiting query then returns only after a refresh that began after it was queued. A
    // window manager may change the frame without freeglut reporting it, so the platform layer says when
    // the values may have changed; each refresh costs several round trips to the server.
    if (!queue->empty() || platform_window_take_geometry_change()) refresh_cached_window_values();
    while (!queue->empty()) {
        glut_message *msg = queue->front();
        queue->pop_front();
        msg->execute();
        if (msg->reply)
            completion_finish(msg->reply);
        else
            delete msg;
    }
    libzv_mutex_unlock(queue_lock);
}

void libzv_glut_set_cursor(int style) {
    libzv_queue_glut_message(new glut_message_set_cursor(style));
}
void libzv_glut_warp_pointer(int x, int y) {
    libzv_queue_glut_message(new glut_message_warp_pointer(x, y));
}
void libzv_glut_iconify_window() {
    libzv_queue_glut_message(new glut_message_iconify_window);
}
void libzv_glut_position_window(int x, int y) {
    libzv_queue_glut_message(new glut_message_position_window(x, y));
}
void libzv_glut_show_window() {
    libzv_queue_glut_message(new glut_message_show_window);
}
void libzv_glut_hide_window() {
    libzv_queue_glut_message(new glut_message_hide_window);
}
void libzv_glut_set_window_title(const char *title) {
    libzv_queue_glut_message(new glut_message_set_window_title(title));
}

int libzv_glut_get(int id) {
    std::atomic<int> *cached = nullptr;
    switch (id) {
    case GLUT_WINDOW_X:
        cached = &cached_window_x;
        break;
    case GLUT_WINDOW_Y:
        cached = &cached_window_y;
        break;
    case GLUT_WINDOW_BORDER_WIDTH:
        cached = &cached_border_width;
        break;
    case GLUT_WINDOW_HEADER_HEIGHT:
        cached = &cached_header_height;
        break;
    default:
        break;
    }
    if (cached) return cached->load(std::memory_order_relaxed);
    // The window thread cannot wait for itself.
    if (libzv_is_window_thread()) return libzv_is_glut_up() ? glutGet(GLenum(id)) : 0;
    glut_message_get msg(id);
    libzv_queue_glut_message(&msg);
    msg.wait_for_response();
    return msg.response;
}

void libzv_glut_exit_program(int code) {
    if (libzv_is_window_thread()) exit(code);
    glut_message_exit_program msg(code);
    libzv_queue_glut_message(&msg);
    msg.wait_for_response();
    // The window is not up, so the message was not executed. freeglut's exit handlers are not armed
    // either, but another thread may still be using the C runtime: flush and leave without them.
    fflush(nullptr);
    std::_Exit(code);
}
