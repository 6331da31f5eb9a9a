// Idle pacing, reshape bookkeeping and the draw callback: the newest display frame is uploaded once as
// a texture and drawn in pixel coordinates with the hardware layers, and the window follows the frame's
// size. A redraw with nothing new returns before any GL call.
#include "gl_presentation.h"

#include "display_frames.h"
#include "display_order.h"
#include "environment_2d.h"
#include "hardware_commands.h"
#include "hardware_images.h"
#include "libzv/platform/platform.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/src/logging/logging.h"
#include "libzv/src/process/ticks.h"
#include "libzv/src/threads/glut_message.h"
#include "render_state.h"

// GLEW must come before any other GL header.
#include <GL/glew.h>

#include <GL/freeglut.h>
#include <cstdlib>

int32_t current_window_width = 640, current_window_height = 400;
int32_t display_x_prev = 640, display_y_prev = 400;
int32_t resize_pending = 1;
int32_t os_resize_event = 0;
std::atomic<int32_t> resize_snapback{1};
std::atomic<int32_t> resize_auto{0};
std::atomic<int32_t> full_screen{0};
std::atomic<int32_t> full_screen_set{-1};
std::atomic<int32_t> fullscreen_smooth{0};
std::atomic<int32_t> resize_event{0}, resize_event_x{0}, resize_event_y{0};
std::atomic<int32_t> resize_snapback_x{640}, resize_snapback_y{400};
float resize_auto_ideal_aspect = 1.6f, resize_auto_accept_aspect = 1.6f;
std::atomic<double> max_fps{60};
std::atomic<int32_t> auto_fps{0};
std::atomic<int64_t> frames_presented{0};
std::atomic<uint64_t> last_swap_sizes{0};
int32_t software_screen_hardware_frame = 0;
int64_t last_rendered_hardware_display_frame_order = 0;
std::atomic<uint32_t> presentation_settings_generation{0};

namespace {

int64_t idle_last_tick = 0;
double idle_budget = 0;
bool idle_waiting = false; // the idle callback is waiting out a period, until idle_wait_end (ms)
int64_t idle_wait_end = 0;
bool window_work_asked = false; // the last draw asked freeglut to reshape the window or go full screen
bool idle_resting = false;      // a period ended with nothing to draw; no new period until something is
// How long a rest lasts at most: the layer's poll also gives up on drops whose data never came.
constexpr int64_t idle_rest_ms = 1000;
bool display_request_busy = false;
bool window_size_fixed = false; // the window has been fixed to a frame size once
int32_t letterbox_img = 0;      // 1 x 1 opaque black, made at the first bar
bool window_exposed = false;    // the window's pixels were lost since the last draw

bool last_draw_had_commands = false;     // hardware commands waited when the window last drew
uint32_t last_draw_settings = 0;         // presentation_settings_generation when the window last drew
int64_t software_screen_frame_order = 0; // the order of the frame software_screen_hardware_frame holds

void draw_software_screen(int32_t position, const display_frame_record &n) {
    if (n.width <= 0 || n.height <= 0 || !n.pixels) return;
    // The texture follows the shown frame, not the last frame drawn: frames taken while this layer was
    // not drawn never reached it. A shown record keeps its order and pixels until a newer one is taken.
    const int64_t order = n.order.load(std::memory_order_relaxed);
    if (software_screen_hardware_frame && software_screen_frame_order != order) {
        free_hardware_img(software_screen_hardware_frame);
        software_screen_hardware_frame = 0;
    }
    if (!software_screen_hardware_frame) {
        // A new frame always gets a new texture; an unchanged frame reuses its texture.
        software_screen_hardware_frame = new_hardware_img(n.width, n.height, n.pixels, HARDWARE_IMG_OWN);
        software_screen_frame_order = order;
    }
    if (!software_screen_hardware_frame) return; // no memory: logged, the frame is skipped
    const hardware_img_struct *im = hardware_img_record(software_screen_hardware_frame);
    if (!im) {
        gui_alert("Invalid software_screen_hardware_frame!");
        return;
    }
    // Nothing lies under the bottom layer: it need not blend.
    const int32_t blend = position == 1 ? 0 : 1;
    hardware_img_put(0, 0, environment_2d__screen_width - 1, environment_2d__screen_height - 1,
                     software_screen_hardware_frame, 0, 0, 0, im->w - 1, im->h - 1, blend,
                     environment_2d__screen_smooth);
    hardware_buffer_flush();
}

void draw_letterbox() {
    if (!environment_2d__letterbox) return;
    if (!letterbox_img) {
        uint32_t black = 0xFF000000u;
        letterbox_img = new_hardware_img(1, 1, &black, HARDWARE_IMG_OWN);
        if (!letterbox_img) return;
    }
    const int32_t ww = environment__window_width, wh = environment__window_height;
    auto bar = [](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        if (x2 < x1 || y2 < y1) return;
        hardware_img_put_window(x1, y1, x2, y2, letterbox_img, 0, 0, 0, 0, 0, 0);
    };
    if (environment_2d__letterbox == 1) {
        bar(0, 0, environment_2d__screen_x1 - 1, wh - 1);
        bar(environment_2d__screen_x2 + 1, 0, ww - 1, wh - 1);
    } else {
        bar(0, 0, ww - 1, environment_2d__screen_y1 - 1);
        bar(0, environment_2d__screen_y2 + 1, ww - 1, wh - 1);
    }
    hardware_buffer_flush();
}

void draw_layers(const display_frame_record &n, int64_t snapshot) {
    const int32_t screen = displayorder_screen.load(std::memory_order_relaxed);
    const int32_t hardware = displayorder_hardware.load(std::memory_order_relaxed);
    const int32_t hardware1 = displayorder_hardware1.load(std::memory_order_relaxed);
    for (int32_t position = 0; position <= 5; position++) {
        if (position == 0) {
            set_render_dest(0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            continue;
        }
        if (position == 5) {
            draw_letterbox();
            continue;
        }
        if (position == screen) draw_software_screen(position, n);
        if (position == hardware) hardware_commands_replay(snapshot, 0);
        if (position == hardware1) hardware_commands_replay(snapshot, 1);
        // The custom-GL layer's position draws nothing here.
    }
}

redraw_reasons redraw_reasons_now(bool new_frame, int64_t snapshot, bool commands, uint32_t settings) {
    redraw_reasons why{};
    why.new_frame = new_frame;
    why.order_moved = last_rendered_hardware_display_frame_order != snapshot;
    why.full_screen_pending = full_screen_set.load(std::memory_order_acquire) != -1;
    why.resized = os_resize_event != 0;
    why.exposed = window_exposed;
    why.settings_changed = settings != last_draw_settings;
    why.commands_now = commands;
    why.commands_last_draw = last_draw_had_commands;
    return why;
}

// Whether a redraw requested now would draw, without taking anything.
bool redraw_due() {
    const frame_pick pick = pick_display_frame();
    if (pick.next < 0) return false;
    return redraw_needed(redraw_reasons_now(
        pick.next != pick.shown, last_hardware_display_frame_order.load(std::memory_order_acquire),
        hardware_commands_pending() > 0, presentation_settings_generation.load(std::memory_order_acquire)));
}

// The end of a redraw period: a redraw request, unless it would draw nothing. Then the idle callback
// rests until something arrives that may need one (the frame builder and the program wake the window
// thread for what they change). Commands drawn last time wait for the builder's next pass to go: no
// rest while they are up.
void request_redraw_or_rest() {
    if (last_draw_had_commands || redraw_due())
        glutPostRedisplay();
    else
        idle_resting = true;
}

void present() {
    frame_pick pick = pick_display_frame();
    if (pick.next < 0) return;
    bool new_frame = pick.next != pick.shown;
    if (new_frame && !take_display_frame(pick)) {
        // The builder took the record back before we could show it: keep the shown one.
        if (pick.shown < 0) return;
        pick.next = pick.shown;
        new_frame = false;
    }
    const int64_t snapshot = last_hardware_display_frame_order.load(std::memory_order_acquire);
    const bool commands = hardware_commands_pending() > 0;
    const uint32_t settings = presentation_settings_generation.load(std::memory_order_acquire);
    const redraw_reasons why = redraw_reasons_now(new_frame, snapshot, commands, settings);
    if (!redraw_needed(why)) {
        last_rendered_hardware_display_frame_order = snapshot;
        return;
    }
    last_draw_had_commands = commands;
    // The settings read below are at least this new; a later change draws again.
    last_draw_settings = settings;

    const display_frame_record &n = display_frame[pick.next];
    const int32_t fw = n.width, fh = n.height;
    environment_2d__screen_width = fw;
    environment_2d__screen_height = fh;
    os_resize_event = 0;
    window_exposed = false;

    if (fw > 0 && fh > 0 && full_screen.load(std::memory_order_relaxed) == 0 &&
        full_screen_set.load(std::memory_order_acquire) == -1) {
        const window_size_action size = decide_window_size(fw, fh);
        if (size.frame_size_changed || !window_size_fixed) {
            platform_window_fix_size(fw, fh);
            window_size_fixed = true;
        }
        if (size.reshape) {
            glutReshapeWindow(size.width, size.height);
            glutPostRedisplay();
            window_work_asked = true;
        }
    }
    const full_screen_action fs = decide_full_screen(fw, fh);
    if (fs.reshape) {
        // Back to a window: its frame is fixed again at the frame's size.
        platform_window_fix_size(fw, fh);
        glutReshapeWindow(fs.width, fs.height);
        glutPostRedisplay();
        window_work_asked = true;
    }
    if (fs.enter) {
        // A window manager may refuse full screen to a window whose frame is fixed.
        platform_window_free_size();
        glutFullScreen();
        window_work_asked = true;
    }

    environment__window_width = current_window_width;
    environment__window_height = current_window_height;
    prepare_environment_2d();
    // Older commands go first, so the frees among them happen once nothing can draw those images.
    hardware_commands_retire(snapshot);
    draw_layers(n, snapshot);
    // The snapshot, not a fresh read: commands of a later order still get their draw.
    last_rendered_hardware_display_frame_order = snapshot;
    glutSwapBuffers();
    last_swap_sizes.store(swap_sizes(fw, fh, current_window_width, current_window_height),
                          std::memory_order_release);
    frames_presented.fetch_add(1, std::memory_order_release);
}

} // namespace

frame_pick pick_display_frame() {
    frame_pick pick{-1, -1};
    for (int32_t i = 0; i < 3; i++) {
        if (display_frame[i].state.load(std::memory_order_acquire) == FRAME_SHOWN) pick.shown = i;
    }
    int64_t best = pick.shown >= 0 ? display_frame[pick.shown].order.load(std::memory_order_relaxed) : 0;
    for (int32_t i = 0; i < 3; i++) {
        if (display_frame[i].state.load(std::memory_order_acquire) != FRAME_READY) continue;
        const int64_t order = display_frame[i].order.load(std::memory_order_relaxed);
        if (order > best) {
            best = order;
            pick.next = i;
        }
    }
    if (pick.next < 0) pick.next = pick.shown;
    return pick;
}

bool take_display_frame(const frame_pick &pick) {
    if (pick.next < 0 || pick.next == pick.shown) return true;
    display_frame_record &n = display_frame[pick.next];
    int32_t ready = FRAME_READY;
    if (!n.state.compare_exchange_strong(ready, FRAME_SHOWN, std::memory_order_acq_rel)) return false;
    const int64_t order = n.order.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < 3; i++) {
        if (i == pick.next) continue;
        display_frame_record &r = display_frame[i];
        if (r.order.load(std::memory_order_relaxed) >= order) continue;
        // The builder may be reserving an old ready record right now: only a record still in the state
        // we saw goes back.
        int32_t shown = FRAME_SHOWN, older_ready = FRAME_READY;
        if (!r.state.compare_exchange_strong(shown, FRAME_FREE, std::memory_order_acq_rel)) {
            r.state.compare_exchange_strong(older_ready, FRAME_FREE, std::memory_order_acq_rel);
        }
    }
    return true;
}

window_size_action decide_window_size(int32_t fw, int32_t fh) {
    window_size_action action{false, 0, 0, false};
    action.frame_size_changed = fw != resize_snapback_x.load(std::memory_order_relaxed) ||
                                fh != resize_snapback_y.load(std::memory_order_relaxed);
    resize_auto_ideal_aspect = float(fw) / float(fh);
    resize_snapback_x.store(fw, std::memory_order_relaxed);
    resize_snapback_y.store(fh, std::memory_order_relaxed);
    const int32_t cw = current_window_width, ch = current_window_height;

    if (resize_auto.load(std::memory_order_relaxed) && cw > 0 && ch > 0) {
        const float a = float(cw) / float(ch), ideal = resize_auto_ideal_aspect;
        if (a != resize_auto_accept_aspect && a != ideal) {
            // Keep the side the user changed (the one that changed more) and derive the other.
            bool keep_height;
            if (cw == display_x_prev) {
                keep_height = true;
            } else if (ch == display_y_prev) {
                keep_height = false;
            } else {
                keep_height = std::abs(ch - display_y_prev) >= std::abs(cw - display_x_prev);
            }
            int32_t nw, nh;
            if (keep_height) {
                nh = ch;
                nw = int32_t(float(nh) * ideal);
            } else {
                nw = cw;
                nh = int32_t(float(nw) / ideal);
            }
            if (nw < 1) nw = 1;
            if (nh < 1) nh = 1;
            resize_auto_accept_aspect = float(nw) / float(nh);
            resize_pending = 1;
            action.reshape = true;
            action.width = nw;
            action.height = nh;
            return action;
        }
    }
    if ((fw != cw || fh != ch) &&
        (resize_snapback.load(std::memory_order_relaxed) || action.frame_size_changed)) {
        resize_pending = 1;
        action.reshape = true;
        action.width = fw;
        action.height = fh;
    }
    return action;
}

full_screen_action decide_full_screen(int32_t fw, int32_t fh) {
    const int32_t requested = full_screen_set.load(std::memory_order_acquire);
    if (requested == -1) return full_screen_action{false, 0, 0, false};
    // A request for the mode shown changes nothing, so no pending reshape need hold it up.
    if (resize_pending && requested != full_screen.load(std::memory_order_relaxed))
        return full_screen_action{false, 0, 0, false};
    const full_screen_action action = apply_full_screen_request(requested, fw, fh);
    full_screen_request_done(requested);
    return action;
}

full_screen_action apply_full_screen_request(int32_t requested, int32_t fw, int32_t fh) {
    full_screen_action action{false, 0, 0, false};
    if (requested == 0) {
        if (full_screen.load(std::memory_order_relaxed) != 0) {
            resize_pending = 1;
            action.reshape = true;
            action.width = fw;
            action.height = fh;
        }
        full_screen.store(0, std::memory_order_relaxed);
    } else {
        if (full_screen.load(std::memory_order_relaxed) == 0) action.enter = true;
        full_screen.store(requested, std::memory_order_relaxed);
    }
    return action;
}

void full_screen_request_done(int32_t requested) {
    // A request the program made meanwhile stays pending for the next draw (one equal to the request
    // taken is carried out already).
    full_screen_set.compare_exchange_strong(requested, -1, std::memory_order_acq_rel);
}

bool redraw_needed(const redraw_reasons &why) {
    if (why.new_frame || why.full_screen_pending || why.resized || why.exposed || why.settings_changed)
        return true;
    // The builder moves the order also when it discards a pass over an unchanged page. That matters
    // only to the hardware layers, whose commands belong to one order: with none waiting now and none
    // drawn last time, the same frame would be drawn again to the very same picture.
    return why.order_moved && (why.commands_now || why.commands_last_draw);
}

void presentation_settings_changed() {
    presentation_settings_generation.fetch_add(1, std::memory_order_release);
    platform_window_wake();
}

void presentation_window_exposed() {
    window_exposed = true;
}

void sub__fps(double rate, int32_t passed) {
    if (error_pending()) return;
    if (passed == 1) {
        auto_fps.store(1);
        return;
    }
    if (passed != 2 || !(rate >= 1.0)) {
        error(5);
        return;
    }
    max_fps.store(rate > 200 ? 200 : rate);
    auto_fps.store(0);
}

void GLUT_IDLEFUNC() {
    platform_window_poll();
    const bool messages = libzv_glut_messages_waiting();
    libzv_process_glut_queue();
    // freeglut carries out what a message or the last draw asked of it (a move, a reshape) only once this
    // callback has returned: no waiting before that.
    const bool glut_work = messages || window_work_asked;
    window_work_asked = false;

    if (idle_resting) {
        if (glut_work) return;
        if (!redraw_due()) {
            platform_window_wait(idle_rest_ms);
            return;
        }
        // A new period begins: its redraw comes once the budget is spent, at once after a long rest.
        idle_resting = false;
    }
    if (!idle_waiting) {
        // Sleep off what is left of this frame's period; carry at most one period of lag.
        const double period = 1000.0 / max_fps.load(std::memory_order_relaxed);
        int64_t now = GetTicks();
        idle_budget += period - double(now - idle_last_tick);
        idle_last_tick = now;
        if (!(idle_budget > 0)) {
            while (idle_budget < -period) idle_budget += period;
            request_redraw_or_rest();
            return;
        }
        idle_waiting = true;
        idle_wait_end = idle_last_tick + int64_t(idle_budget);
    }
    // The wait gives way to events and requests for the window thread: freeglut handles them and calls
    // back here, and the period's redraw request still comes when the period is over.
    const int64_t left = idle_wait_end - GetTicks();
    if (left > 0 && (glut_work || platform_window_wait(left))) return;
    idle_waiting = false;
    int64_t after = GetTicks();
    idle_budget -= double(after - idle_last_tick);
    idle_last_tick = after;
    request_redraw_or_rest();
}

void GLUT_RESHAPE_FUNC(int width, int height) {
    resize_event_x.store(width, std::memory_order_relaxed);
    resize_event_y.store(height, std::memory_order_relaxed);
    resize_event.store(-1, std::memory_order_release);
    display_x_prev = current_window_width;
    display_y_prev = current_window_height;
    current_window_width = width;
    current_window_height = height;
    resize_pending = 0;
    os_resize_event = 1;
    // The next 2D drawing sets projection and viewport up for the new size.
    set_view(0);
}

void GLUT_DISPLAY_REQUEST() {
    if (display_request_busy) return;
    display_request_busy = true;
    present();
    display_request_busy = false;
}
