// The platform layer: the few operating-system services the runtime needs, as plain functions named
// for what they do. Implemented per system in platform/<system>/; the runtime never includes a
// system header for these itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

// ---- clock ----

// Counts per second of the monotonic counter below.
int64_t platform_counter_frequency();
// The monotonic counter; never goes backwards.
int64_t platform_counter_value();
// Sleeps at least ms milliseconds; 0 gives up the rest of the time slice.
void platform_sleep_ms(int64_t ms);
// The local wall-clock time of day: seconds since local midnight, with their fraction.
double platform_local_time_of_day();

// ---- process ----

// The running executable's full path, or "" when it cannot be read.
std::string platform_executable_path();
// The current directory, or "" when it cannot be read.
std::string platform_current_directory();
// Changes the current directory; returns false when that failed.
bool platform_change_directory(const char *path);
// The characters that separate the parts of a path, the native one first: "/" on Linux (where '\' is
// an ordinary character), "\\/" on Windows.
const char *platform_path_separators();

// What tells a file apart from another one and from an earlier state of itself.
struct file_identity {
    uint64_t device = 0, file = 0, size = 0;
    int64_t modified_ns = 0; // modification time, in the system's resolution
    bool operator==(const file_identity &o) const {
        return device == o.device && file == o.file && size == o.size && modified_ns == o.modified_ns;
    }
};
// The identity of the file the path names now; false when there is none.
bool platform_file_identity(const char *path, file_identity *out);

// Asks for the pages of a fresh buffer to be made resident soon, on other threads, from its end towards
// its start, while the caller writes it from the start: the writer then meets fewer page faults. The
// contents are never changed. Does nothing where unsupported.
void platform_prefault_soon(void *memory, size_t bytes);
// Forgets what is still to do for a buffer passed to platform_prefault_soon; its owner calls it before
// freeing the buffer.
void platform_prefault_cancel(const void *memory);
// Gives the memory of the whole pages inside [memory, memory + bytes) of a private, writable buffer back
// to the system; they read as zeros afterwards and take memory again only when touched. False where
// unsupported or refused: the contents are then unchanged.
bool platform_discard_pages(void *memory, size_t bytes);

// Points standard output and standard error at the console of the process that started this one, when
// there is one and the streams do not already go somewhere of their own (a terminal's pipe). Failures
// are silent: the streams then stay where they were. Start-up calls it first of all.
void platform_attach_console();

// Names the calling thread for debuggers and process listings (cut to what the system keeps).
void platform_name_this_thread(const char *name);

// ---- integer division by zero ----

// Traps integer division by zero, and the quotient overflow the processor reports the same way, on every
// thread from now on. The first trap wakes platform_division_by_zero_wait. A thread whose division
// faulted is then held where it faulted until the process ends: it must never run the division again.
// A thread the signal was only sent to (kill, tgkill) goes on, so it releases whatever it holds while
// the report ends the process. Calling it again does no harm.
void platform_division_by_zero_trap();
// Blocks until the first trap wakes it, and returns the thread that trapped; for the one thread that
// reports it (which may itself be the thread the signal was sent to).
std::thread::id platform_division_by_zero_wait();

// ---- code modules (stack traces) ----

// The loaded module (the executable or a library) that holds a code address: the path of its file, ""
// when no module holds it, and the bias to add to the addresses its symbol table gives.
struct platform_code_module {
    std::string path;
    uint64_t bias = 0;
};
platform_code_module platform_module_containing(uintptr_t address);
// The raw (mangled) name the system's own symbol lookup gives the function holding address, "" when it
// knows none (a library's dynamic symbols, where its file carries no symbol table).
std::string platform_dynamic_symbol_name(uintptr_t address);

// ---- keyboard state ----

// Lock-key toggles and the down state of the keys that start-up and the display loop sample. The
// state is the server's (the whole keyboard), not that of one window, and is read on a connection of
// the platform layer's own. Without a display every field reads false.
struct platform_key_state {
    bool caps_lock_on;
    bool num_lock_on;
    bool scroll_lock_on;
    bool scroll_lock_down;
    bool left_shift_down;
    bool right_shift_down;
    bool left_control_down;
    bool right_control_down;
    bool left_alt_down;
    bool right_alt_down;
};

// Reads the current state. Safe from any thread (the connection is serialised).
platform_key_state platform_read_key_state();

// The three lock toggles alone, as the system last reported them: cheap enough to read every few
// milliseconds (no round trip to a server). A change shows here as soon as its report has arrived, at
// most a few milliseconds after platform_read_key_state would show it. Safe from any thread.
struct platform_lock_state {
    bool caps_lock_on;
    bool num_lock_on;
    bool scroll_lock_on;
};
platform_lock_state platform_read_lock_state();

// The keyboard map keeps no Scroll Lock state, so the layer keeps the toggle: the key intake flips it on
// each Scroll Lock press it sees.
void platform_scroll_lock_flip();

// Turns a lock key's toggle over as if the key had been tapped: which 0 Caps Lock, 1 Num Lock, 2 Scroll
// Lock (the layer's own toggle); other values do nothing. Safe from any thread. The change is the
// server's, so the display loop's next lock sync reports it like a tap by the user.
void platform_toggle_lock_key(int which);

// ---- message box ----

// A modal message box, shaped like tinyfd_messageBox: buttons "ok" or "yesno", icon "error", "warning"
// or "info"; default_button 1 makes OK/Yes answer Return (and No answer Escape), 0 the other way round.
// Returns 1 for OK or Yes, 0 for No or a box closed without an answer. Blocks the calling thread only.
// Without a display the title and message go to standard error and the answer is the default button.
int platform_message_box(const char *title, const char *message, const char *buttons, const char *icon,
                         int default_button);
// The same box, shown without waiting for its answer, which is dropped; for a thread that must go on
// while the box is open. Without a display it writes to standard error as above.
void platform_message_box_show(const char *title, const char *message, const char *buttons, const char *icon,
                               int default_button);

// ---- the window ----
// All of these run on the window thread.

// The native id of the window whose GL context is current on this thread (the window layer's current
// window), 0 when none is.
uint64_t platform_current_gl_window();
// Adopts the window the window layer has just made (its native id), so the calls below can act on it.
void platform_window_adopt(uint64_t native_window);
// The window follows a frame of this size: unless the program lets the user resize it, its frame is
// made fixed at this size (a window manager then offers no resizing).
void platform_window_fix_size(int width, int height);
// Handles the layer's own window events (file drops, exposure); called at the top of every idle
// callback.
void platform_window_poll();
// Waits at most ms milliseconds (none for 0 or less) for something the window thread must handle: events
// on the window layer's connection or on this layer's own, or a wake-up from platform_window_wake.
// Returns true when one of those came (or was already there), false when the time ran out.
bool platform_window_wait(int64_t ms);
// Whether the window may have moved, changed size or frame, or been shown or hidden since the last
// call: false only when the layer saw for certain that none of that happened.
bool platform_window_take_geometry_change();
// Window thread: the function called from platform_window_poll when part of the window was uncovered
// and its pixels are lost (nothing keeps a copy of them without a compositor).
void platform_window_set_expose_handler(void (*handler)());
// Window thread, before adopting: whether the program lets the user resize the window. A resizable
// window gets no fixed size.
void platform_window_set_resizable(bool resizable);
// Lifts the fixed size until the next platform_window_fix_size: a window manager may refuse full screen
// to a window whose frame is fixed.
void platform_window_free_size();

// The calls below may come from any thread: they share one connection of the layer's own, serialised,
// and never freeglut's. Before a window is adopted they answer false (the desktop size still answers).

// Ends the window thread's platform_window_wait in progress, or its next one, at once.
void platform_window_wake();
// True when the window has the keyboard focus.
bool platform_window_has_focus();
// True when the window is minimised.
bool platform_window_minimised();
// The size of the desktop (the default screen) in pixels; 0 x 0 without a display.
void platform_desktop_size(int *width, int *height);
// Raises the window and gives it the keyboard focus (through the window manager when there is one).
void platform_window_focus(uint64_t native_window);
// Advertises the window to drag sources as a target for dropped files, or stops doing so.
void platform_window_accept_drops(bool accept);

// Files dropped on the window: the names in the order the drag source gave them, each a local path kept
// whole (no length limit). The layer makes one per accepted drop; whoever receives it owns it until
// platform_drop_finish.
struct platform_drop;
platform_drop *platform_drop_new();
void platform_drop_add(platform_drop *drop, const std::string &name);
uint32_t platform_drop_count(const platform_drop *drop);
// The name at index (from 0), or null outside the drop. Lives as long as the drop.
const std::string *platform_drop_name(const platform_drop *drop, uint32_t index);
void platform_drop_finish(platform_drop *drop);
// Window thread: the function each accepted drop goes to, from platform_window_poll. Until one is set,
// drops are refused.
void platform_window_set_drop_handler(void (*handler)(platform_drop *drop));

// Keys seen on the layer's own connection (window thread, from platform_window_poll). Where the layer
// delivers every key of the window (platform_window_delivers_keys: X11), they all come this way, in the
// order the window system sent them, with auto-repeat as repeated presses; the window layer's keyboard
// callbacks are then not used. Elsewhere only Pause and Break (Ctrl+Pause, or Ctrl+Scroll Lock as on
// keyboards without a Pause key), which those callbacks never report.
enum platform_window_key {
    platform_key_none = 0, // a key the runtime has no use for (its release still pairs)
    platform_key_pause = 1,
    platform_key_break = 2,
    platform_key_character = 3, // value: the Unicode character the key types with Shift and the lock
                                // keys applied, Ctrl and Alt left out
    platform_key_special = 4,   // value: the window layer's special-key number (GLUT_KEY_F1 ...)
};
struct platform_key_event {
    int key;           // a platform_window_key, as the event itself reads
    uint32_t value;    // see platform_key_character and platform_key_special
    uint32_t physical; // the keyboard key (1 to 255) that pairs a press with its release; 0 when the
                       // layer paired them itself
    int press;         // 1 a press, also each auto-repeat while the key is held; 0 the release
};
// Window thread: the function those keys go to. Until one is set they are dropped.
void platform_window_set_key_handler(void (*handler)(const platform_key_event &event));
// Whether every key of the window comes through the key handler (true on X11).
bool platform_window_delivers_keys();
// What an event drained by platform_window_poll was, for the hooks below.
enum platform_window_event_kind {
    platform_event_other = 0,
    platform_event_key_press = 1,   // key: the hardware scan code (set 1, 0x100 marks an extended key)
    platform_event_key_release = 2, // key: as for a press
    platform_event_focus_in = 3,
    platform_event_focus_out = 4,
};
// Window thread: a function called around each event drained by platform_window_poll, before it is
// handled (stage 1) and after (stage 2). Null for none.
void platform_window_set_event_hook(void (*hook)(int stage, int kind, uint32_t key));
