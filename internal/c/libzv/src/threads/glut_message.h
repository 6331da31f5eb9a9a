// Requests to the window thread. Any thread may queue a glut_message; the window thread runs the queue
// first thing in each idle callback, in the order messages were queued, with the queue lock held.
#pragma once

#include "libzv/src/threads/threads.h"

#include <cstdint>

// A request for the window thread. `reply` is null for fire-and-forget messages, which the window thread
// deletes after executing them; otherwise it is a heap completion owned by the sender, which the window
// thread finishes after executing and the sender waits on before it destroys the message.
class glut_message {
  public:
    completion *reply = nullptr;

    virtual ~glut_message();
    virtual void execute() = 0;
    void wait_for_response();

  protected:
    // wait: give the message a completion so that the sender can wait for it.
    explicit glut_message(bool wait);
};

class glut_message_set_cursor : public glut_message {
  public:
    int32_t style;
    explicit glut_message_set_cursor(int32_t style) : glut_message(false), style(style) {}
    void execute() override;
};

class glut_message_warp_pointer : public glut_message {
  public:
    int32_t x, y;
    glut_message_warp_pointer(int32_t x, int32_t y) : glut_message(false), x(x), y(y) {}
    void execute() override;
};

class glut_message_get : public glut_message {
  public:
    int32_t id;
    int32_t response = 0;
    explicit glut_message_get(int32_t id) : glut_message(true), id(id) {}
    void execute() override;
};

class glut_message_iconify_window : public glut_message {
  public:
    glut_message_iconify_window() : glut_message(false) {}
    void execute() override;
};

class glut_message_position_window : public glut_message {
  public:
    int32_t x, y;
    glut_message_position_window(int32_t x, int32_t y) : glut_message(false), x(x), y(y) {}
    void execute() override;
};

class glut_message_show_window : public glut_message {
  public:
    glut_message_show_window() : glut_message(false) {}
    void execute() override;
};

class glut_message_hide_window : public glut_message {
  public:
    glut_message_hide_window() : glut_message(false) {}
    void execute() override;
};

class glut_message_set_window_title : public glut_message {
  public:
    char *title; // a heap copy, freed with the message
    explicit glut_message_set_window_title(const char *text);
    ~glut_message_set_window_title() override;
    void execute() override;
};

class glut_message_exit_program : public glut_message {
  public:
    int32_t exit_code;
    explicit glut_message_exit_program(int32_t code) : glut_message(true), exit_code(code) {}
    void execute() override;
};

// Queues a message. While the window is not up a message is not executed: a waiting sender is released
// at once (a glut_message_get then answers 0) and a fire-and-forget message is deleted.
void libzv_queue_glut_message(glut_message *msg);
// Window thread only, from the idle callback (once per redraw period, and whenever messages wait):
// refreshes the cached window values and executes every queued message.
void libzv_process_glut_queue();
// Whether messages wait for the window thread.
bool libzv_glut_messages_waiting();

// Fire-and-forget wrappers; they return before the window thread acts.
void libzv_glut_set_cursor(int style);
void libzv_glut_warp_pointer(int x, int y);
void libzv_glut_iconify_window();
void libzv_glut_position_window(int x, int y);
void libzv_glut_show_window();
void libzv_glut_hide_window();
// The title is copied; the caller may free its text at once.
void libzv_glut_set_window_title(const char *title);
// glutGet for another thread. The window position, border width and header height come from a cache
// refreshed on every idle callback and never wait; any other id waits for the window thread, and
// answers 0 while the window is not up.
int libzv_glut_get(int id);
// Asks the window thread to end the process with code, and waits. Returns only if the window is not up,
// after ending the process from this thread.
[[noreturn]] void libzv_glut_exit_program(int code);
