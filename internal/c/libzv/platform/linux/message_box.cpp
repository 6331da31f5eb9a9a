// Message boxes: GTK 3 message dialogs shown in the process, on a thread of their own. The first box
// loads GTK and starts the thread, which then runs GTK's main loop for good; every box after it is
// handed to that loop, so GTK is only ever called from that one thread. Several boxes may be open at
// once (an error box of the program thread and a critical one of another thread), each answered on its
// own. GTK keeps its hands off the process's locale: number text is formatted in the C locale whatever
// a box did before.
#include "../platform.h"
#include "division_trap.h"
#include "gtk_library.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// One box from the call that asked for it to its answer. A waiting caller owns it; a box nobody waits
// for belongs to the box thread, which frees it once answered.
struct box_request {
    std::string title, message; // valid UTF-8
    bool yesno = false;
    GtkMessageType type = GTK_MESSAGE_ERROR;
    int default_button = 1;
    bool waited = true;
    std::mutex mutex;
    std::condition_variable answered_cv;
    bool answered = false;
    int answer = 0;
};

// The box thread's start. Allocated once and never freed: the process may end while boxes are open,
// and destroying a condition variable that has waiters at exit could hang the exit.
struct box_thread_state {
    std::mutex mutex;
    std::condition_variable changed;
    enum { not_started, starting, up, unavailable } state = not_started;
    const gtk_library *gtk = nullptr;
    std::atomic<std::thread::id> thread{};
    bool parked = false; // the box thread stopped for the exit
};

box_thread_state &box_thread() {
    static box_thread_state *state = new box_thread_state;
    return *state;
}

// The response that Escape gives: the button that does not answer Return; OK for a box with one button.
int escape_response(const box_request *req) {
    if (!req->yesno) return GTK_RESPONSE_OK;
    return req->default_button ? GTK_RESPONSE_NO : GTK_RESPONSE_YES;
}

void finish(box_request *req, int answer) {
    if (!req->waited) {
        delete req;
        return;
    }
    // Notified under the lock: once the caller sees the answer it returns and the request is gone.
    std::lock_guard<std::mutex> hold(req->mutex);
    req->answer = answer;
    req->answered = true;
    req->answered_cv.notify_all();
}

// Box thread: the dialog's answer; closing it without a button answers 0.
void on_response(GtkDialog *dialog, gint response, gpointer data) {
    auto *req = static_cast<box_request *>(data);
    box_thread().gtk->widget_destroy(reinterpret_cast<GtkWidget *>(dialog));
    finish(req, response == GTK_RESPONSE_YES || response == GTK_RESPONSE_OK ? 1 : 0);
}

// Box thread: Escape answers with the other button, not as a closed box (which GTK makes of it).
void on_close(GtkDialog *dialog, gpointer data) {
    const gtk_library *gtk = box_thread().gtk;
    gtk->signal_stop_emission_by_name(dialog, "close");
    gtk->dialog_response(dialog, escape_response(static_cast<box_request *>(data)));
}

// Box thread, from its main loop: makes the dialog and shows it.
gboolean show_box(gpointer data) {
    auto *req = static_cast<box_request *>(data);
    const gtk_library *gtk = box_thread().gtk;
    // The text is passed as an argument, never as a format or as markup.
    GtkWidget *widget = gtk->message_dialog_new(nullptr, GtkDialogFlags(0), req->type, GTK_BUTTONS_NONE, "%s",
                                                req->message.c_str());
    auto *dialog = reinterpret_cast<GtkDialog *>(widget);
    auto *window = reinterpret_cast<GtkWindow *>(widget);
    gtk->window_set_title(window, req->title.c_str());
    if (req->yesno) {
        gtk->dialog_add_button(dialog, "_No", GTK_RESPONSE_NO);
        gtk->dialog_add_button(dialog, "_Yes", GTK_RESPONSE_YES);
        gtk->dialog_set_default_response(dialog, req->default_button ? GTK_RESPONSE_YES : GTK_RESPONSE_NO);
    } else {
        gtk->dialog_add_button(dialog, "_OK", GTK_RESPONSE_OK);
        gtk->dialog_set_default_response(dialog, GTK_RESPONSE_OK);
    }
    gtk->window_set_position(window, GTK_WIN_POS_CENTER);
    // In front of the program's window, which belongs to another toolkit and is no parent of the box.
    gtk->window_set_keep_above(window, TRUE);
    gtk->signal_connect_data(widget, "response", G_CALLBACK(on_response), req, nullptr, GConnectFlags(0));
    gtk->signal_connect_data(widget, "close", G_CALLBACK(on_close), req, nullptr, GConnectFlags(0));
    gtk->window_present(window);
    return G_SOURCE_REMOVE;
}

std::string program_file_name() {
    const std::string path = platform_executable_path();
    return path.substr(path.find_last_of('/') + 1);
}

void run_box_thread() {
    box_thread_state &boxes = box_thread();
    platform_name_this_thread("message boxes");
    const gtk_library *gtk = gtk_library_load();
    bool up = false;
    if (gtk) {
        // Without a session bus (and no accessibility bus named) there is no accessibility bus to
        // reach, and looking for one makes D-Bus start a bus of its own and wait on it: the box could
        // take 25 s to appear. A desktop session has the bus, and accessibility works as in any program.
        if (!getenv("DBUS_SESSION_BUS_ADDRESS") && !getenv("AT_SPI_BUS_ADDRESS"))
            setenv("NO_AT_BRIDGE", "1", 0);
        gtk->disable_setlocale();
        gtk->set_prgname(program_file_name().c_str());
        up = gtk->init_check(nullptr, nullptr);
    }
    {
        std::lock_guard<std::mutex> hold(boxes.mutex);
        boxes.gtk = up ? gtk : nullptr;
        boxes.state = up ? box_thread_state::up : box_thread_state::unavailable;
        boxes.changed.notify_all();
    }
    if (up) gtk->main(); // for good: the process ends around it
}

// Box thread, from its main loop: stops it for good, where it holds no lock of GTK's or Xlib's.
gboolean park_box_thread(gpointer) {
    box_thread_state &boxes = box_thread();
    {
        std::lock_guard<std::mutex> hold(boxes.mutex);
        boxes.parked = true;
        boxes.changed.notify_all();
    }
    for (;;) pause();
}

// At exit: the exit handlers tear down Xlib's state (freeglut closes its display, and with it the
// extension records Xlib keeps for every display), which GTK on the box thread would go on using. So
// the box thread is stopped in its main loop first. Registered after freeglut's handlers, it runs
// before them. A box thread that does not get there within a quarter of a second (busy, or held by
// a lock of the exit itself) is not waited for longer.
void stop_box_thread_at_exit() {
    box_thread_state &boxes = box_thread();
    std::unique_lock<std::mutex> hold(boxes.mutex);
    if (boxes.state != box_thread_state::up || division_trap_holds(boxes.thread.load())) return;
    boxes.gtk->idle_add(park_box_thread, nullptr);
    boxes.changed.wait_for(hold, std::chrono::milliseconds(250), [&] { return boxes.parked; });
}

// GTK once the box thread is up, starting it for the first box; null when no box can be shown (no
// display, no GTK, or the box thread held by a division trap).
const gtk_library *box_gtk() {
    box_thread_state &boxes = box_thread();
    std::unique_lock<std::mutex> hold(boxes.mutex);
    if (boxes.state == box_thread_state::not_started) {
        boxes.state = box_thread_state::starting;
        atexit(stop_box_thread_at_exit);
        std::thread box(run_box_thread);
        boxes.thread.store(box.get_id());
        box.detach();
    }
    boxes.changed.wait(hold, [&] { return boxes.state != box_thread_state::starting; });
    if (division_trap_holds(boxes.thread.load())) return nullptr;
    return boxes.gtk;
}

std::string valid_utf8(const gtk_library *gtk, const char *text) {
    gchar *valid = gtk->utf8_make_valid(text, -1);
    std::string result = valid;
    gtk->free(valid);
    return result;
}

// The request for a box, or null when none can be shown: then its text has gone to standard error.
box_request *request_box(const char *title, const char *message, const char *buttons, const char *icon,
                         int default_button, bool waited) {
    title = title ? title : "";
    message = message ? message : "";
    const gtk_library *gtk = box_gtk();
    if (!gtk) {
        fprintf(stderr, "%s: %s\n", title, message);
        fflush(stderr);
        return nullptr;
    }
    auto *req = new box_request;
    req->title = valid_utf8(gtk, title);
    req->message = valid_utf8(gtk, message);
    req->yesno = buttons && strcmp(buttons, "yesno") == 0;
    req->default_button = default_button;
    req->waited = waited;
    if (icon && strcmp(icon, "warning") == 0) req->type = GTK_MESSAGE_WARNING;
    if (icon && strcmp(icon, "info") == 0) req->type = GTK_MESSAGE_INFO;
    gtk->idle_add(show_box, req); // GLib's sources may be added from any thread
    return req;
}

} // namespace

int platform_message_box(const char *title, const char *message, const char *buttons, const char *icon,
                         int default_button) {
    const bool yesno = buttons && strcmp(buttons, "yesno") == 0;
    const int answer_default = yesno ? (default_button ? 1 : 0) : 1;
    box_request *req = request_box(title, message, buttons, icon, default_button, true);
    if (!req) return answer_default;
    int answer;
    {
        std::unique_lock<std::mutex> hold(req->mutex);
        req->answered_cv.wait(hold, [&] { return req->answered; });
        answer = req->answer;
    }
    delete req;
    return answer;
}

void platform_message_box_show(const char *title, const char *message, const char *buttons, const char *icon,
                               int default_button) {
    request_box(title, message, buttons, icon, default_button, false);
}
