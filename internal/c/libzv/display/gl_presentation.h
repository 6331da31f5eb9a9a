// The window thread's freeglut callbacks: the idle callback runs the message queue and paces redraws,
// the reshape callback records the client size, the draw callback presents the newest display frame.
// The draw callback's decisions (which frame, which window size) are plain functions here, so they can
// be checked without a window; the callback itself only adds the GL and freeglut calls.
#pragma once

#include <atomic>
#include <cstdint>

// Window thread: client size from the last reshape and the size before it.
extern int32_t current_window_width, current_window_height;
extern int32_t display_x_prev, display_y_prev;
// Window thread: a reshape was requested, or the first one is still to come, and its callback has not
// arrived.
extern int32_t resize_pending;
// Window thread: a reshape arrived since the last draw.
extern int32_t os_resize_event;

// Window-size settings shared with the program thread (the window-state statements).
// 1: reshape the window back to the frame's size whenever they differ. The program thread writes.
extern std::atomic<int32_t> resize_snapback;
// 0 off; 1 stretch the screen to the window and keep the frame's aspect by reshaping; 2 the same with
// linear filtering. The program thread writes.
extern std::atomic<int32_t> resize_auto;
// Current mode: 0 windowed, 1 full screen stretched, 2 full screen with square pixels. The window thread
// writes; the program thread reads.
extern std::atomic<int32_t> full_screen;
// Requested mode, -1 when no change is pending. The program thread writes a request; the window thread
// takes it and puts -1 back.
extern std::atomic<int32_t> full_screen_set;
// 1: the full-screen picture uses linear filtering. The program thread writes.
extern std::atomic<int32_t> fullscreen_smooth;
// A reshape arrived: -1, with its size. The window thread sets them; the program thread reads and
// clears resize_event.
extern std::atomic<int32_t> resize_event, resize_event_x, resize_event_y;
// Frame size last seen by the size policy. The window thread writes; the program thread reads.
extern std::atomic<int32_t> resize_snapback_x, resize_snapback_y;
// Window thread: frame width / height, and the aspect of the last window size the aspect keeper asked for.
extern float resize_auto_ideal_aspect, resize_auto_accept_aspect;

// Redraws per second at most. The program thread writes (sub__fps); the window thread reads.
extern std::atomic<double> max_fps;
// 1 when the program asked for the automatic rate; recorded only.
extern std::atomic<int32_t> auto_fps;
// Buffer swaps so far. The window thread writes; anyone may read (start-up timing reads the first).
extern std::atomic<int64_t> frames_presented;
// The frame's and the window's size at the last swap, packed by swap_sizes (start-up timing and tests
// read it to know when a frame of a size is on screen whole).
extern std::atomic<uint64_t> last_swap_sizes;
inline uint64_t swap_sizes(int32_t frame_width, int32_t frame_height, int32_t window_width,
                           int32_t window_height) {
    return uint64_t(uint16_t(frame_width)) << 48 | uint64_t(uint16_t(frame_height)) << 32 |
           uint64_t(uint16_t(window_width)) << 16 | uint16_t(window_height);
}

// Window thread: the hardware image holding the shown frame (0 before the first) and the frame order
// the window last drew with.
extern int32_t software_screen_hardware_frame;
extern int64_t last_rendered_hardware_display_frame_order;

// Settings that change the picture without a new frame: the layer order, automatic scaling, snap-back
// and full-screen smoothing. The statement that changes one counts up here; the draw callback draws again
// when the count moved since its last draw, so a static screen shows the change too. The program thread
// writes; the window thread reads.
extern std::atomic<uint32_t> presentation_settings_generation;
void presentation_settings_changed();

// Window thread: the window's pixels were lost (uncovered, or moved, with no compositor keeping them),
// so the next draw redraws even when nothing else is new. The platform layer calls it on an expose.
void presentation_window_exposed();
// What the draw callback knows when it decides whether to draw.
struct redraw_reasons {
    bool new_frame;           // a newer frame was taken
    bool order_moved;         // the builder finished or discarded a pass since the last draw
    bool full_screen_pending; // a full-screen request waits
    bool resized;             // a reshape arrived since the last draw
    bool exposed;             // the window's pixels were lost
    bool settings_changed;    // presentation_settings_generation moved since the last draw
    bool commands_now;        // hardware commands wait
    bool commands_last_draw;  // hardware commands waited when the window last drew
};
// Whether the draw callback has anything new to show: a newly taken frame, a pending full-screen change,
// a reshape, lost pixels or a changed setting since the last draw, or a new frame order while hardware
// commands wait or were drawn last time. Otherwise it returns before any GL call.
bool redraw_needed(const redraw_reasons &why);

void GLUT_IDLEFUNC();
void GLUT_DISPLAY_REQUEST();
void GLUT_RESHAPE_FUNC(int width, int height);

// The redraw-rate statement. passed 1: the automatic rate (recorded only); passed 2: at most rate
// redraws per second, rate from 1 (error 5 below) up to 200 (more becomes 200); other passed: error 5.
void sub__fps(double rate, int32_t passed);

// The draw callback's frame pick: the shown record (-1 none) and the one to show now (-1 none; equal to
// shown when nothing newer is ready).
struct frame_pick {
    int32_t shown, next;
};
frame_pick pick_display_frame();
// Makes pick.next the shown frame: older shown or ready records go back to the builder. Returns false
// when the builder took the record back first (it is then not shown).
bool take_display_frame(const frame_pick &pick);

// The size policy's answer for one draw.
struct window_size_action {
    bool reshape; // ask freeglut for width x height
    int32_t width, height;
    bool frame_size_changed; // the frame size the window follows changed
};
// Windowed, with no full-screen change pending: follows the frame size (fw x fh), keeping its aspect when
// automatic scaling is on. Updates the snap-back size, the aspects and resize_pending.
window_size_action decide_window_size(int32_t fw, int32_t fh);

// The full-screen change's answer for one draw.
struct full_screen_action {
    bool reshape; // back to a window of the frame's size
    int32_t width, height;
    bool enter; // go full screen
};
// Takes a pending full-screen request (when no reshape is pending) and updates full_screen: the request
// seen, carried out (apply_full_screen_request) and cleared unless the program asked again meanwhile
// (full_screen_request_done). The program's requests may fall between any two of these moves.
full_screen_action decide_full_screen(int32_t fw, int32_t fh);
full_screen_action apply_full_screen_request(int32_t requested, int32_t fw, int32_t fh);
void full_screen_request_done(int32_t requested);
