// Window state: the program's title, full-screen and resize requests for the draw callback, window
// messages for visibility and position, platform queries for focus, minimising and the desktop, and the
// files dropped on the window.
#include "window_state.h"

#include "display_frames.h"
#include "environment_2d.h"
#include "gl_presentation.h"
#include "libzv/platform/platform.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/src/logging/logging.h"
#include "libzv/src/strings/zvs.h"
#include "libzv/src/threads/glut-main-thread.h"
#include "libzv/src/threads/glut_message.h"

#include <GL/freeglut.h> // glutGet ids only: every freeglut call is the window thread's
#include <cstring>
#include <mutex>
#include <string>

char *window_title = nullptr;
std::atomic<uint64_t> window_handle{0}, generic_window_handle{0};
std::atomic<int32_t> fullscreen_allowedmode{0}, fullscreen_allowedsmooth{0};
std::atomic<int32_t> acceptFileDrop{0};
std::atomic<int32_t> totalDroppedFiles{0};
platform_drop *hdrop = nullptr;
int32_t dropped_file_position = -1;
int32_t ScreenResize = 0, ScreenResizeScale = 0;

namespace {

// Guards hdrop, totalDroppedFiles' changes and dropped_file_position: the window thread puts a drop
// in, the program thread reads and lets it go.
std::mutex drop_lock;

// With drop_lock held.
void release_drop() {
    if (hdrop) platform_drop_finish(hdrop);
    hdrop = nullptr;
    totalDroppedFiles.store(0, std::memory_order_release);
}

zvs *temporary_text(const std::string &text) {
    zvs *t = zvs_new(int32_t(text.size()), 1);
    if (!text.empty()) memcpy(t->chars, text.data(), text.size());
    return t;
}

// A glutGet answer that may be -1 while the window is still being placed: asked again a bounded
// number of times, so a window that never answers cannot hang the program.
int settled_glut_get(int id) {
    int value = libzv_glut_get(id);
    for (int tries = 0; value == -1 && tries < 100; tries++) {
        platform_sleep_ms(1);
        value = libzv_glut_get(id);
    }
    return value;
}

} // namespace

// ---- title and focus ----

void sub__title(zvs *text) {
    if (error_pending()) return;
    char *copy = new char[size_t(text->length) + 1];
    memcpy(copy, text->chars, size_t(text->length));
    copy[text->length] = 0;
    if (text->is_temp) zvs_free(text);
    delete[] window_title;
    window_title = copy;
    if (libzv_is_glut_up()) libzv_glut_set_window_title(window_title);
}

zvs *func__title() {
    return temporary_text(window_title ? window_title : "");
}

int64_t func__handle() {
    return libzv_is_glut_up() ? int64_t(window_handle.load(std::memory_order_acquire)) : 0;
}

int32_t func__hasfocus() {
    return platform_window_has_focus() ? -1 : 0;
}

void Zorvik_Window_Handle(uint64_t handle) {
    generic_window_handle.store(handle, std::memory_order_release);
    window_handle.store(handle, std::memory_order_release);
}

int32_t Zorvik_Resizable() {
    return ScreenResize;
}

void set_foreground_window(uint64_t handle) {
    platform_window_focus(handle);
}

// ---- full screen ----

void sub__fullscreen(int32_t method, int32_t passed) {
    if (error_pending()) return;
    int32_t mode;
    switch (method) {
    case 0:
    case 2:
        mode = 1;
        break; // stretched
    case 1:
    case 4:
        mode = 0;
        break; // windowed
    case 3:
        mode = 2;
        break; // square pixels, letterboxed
    default:
        error(5);
        return;
    }
    const int32_t smooth = passed & 1 ? 1 : 0;
    if (fullscreen_smooth.exchange(smooth) != smooth) presentation_settings_changed();
    // Always the mode asked for, even the one shown: the draw may have taken an earlier request and not
    // yet set full_screen, so a comparison with it here could drop this request. The draw carries out
    // a request for the mode it shows as nothing.
    full_screen_set.store(mode, std::memory_order_release);
    platform_window_wake(); // the window thread may be resting: the change happens at its next draw
    force_display_update.store(1, std::memory_order_release);
}

void sub__allowfullscreen(int32_t mode, int32_t smooth) {
    if (error_pending()) return;
    if (mode == 3 || mode == 5) mode = -1;
    if (mode == 4) mode = 0;
    if (smooth == 2 || smooth == 4) smooth = -1;
    if (smooth == 3) smooth = 0;
    fullscreen_allowedmode.store(mode);
    fullscreen_allowedsmooth.store(smooth);
}

int32_t func__fullscreen() {
    int32_t pending = full_screen_set.load(std::memory_order_acquire);
    return pending != -1 ? pending : full_screen.load();
}

int32_t func__fullscreensmooth() {
    return -fullscreen_smooth.load();
}

// ---- resizing ----

void sub__resize(int32_t on_off, int32_t scale) {
    if (error_pending()) return;
    bool changed = false;
    if (on_off == 1) changed |= resize_snapback.exchange(0) != 0;
    if (on_off == 2) changed |= resize_snapback.exchange(1) != 1;
    changed |= resize_auto.exchange(scale) != scale;
    // Scaling and snap-back take effect at a draw, which a static screen would not otherwise make.
    if (changed) presentation_settings_changed();
}

int32_t func__resize() {
    if (resize_snapback.load()) return 0;
    return resize_event.exchange(0) ? -1 : 0;
}

int32_t func__resizewidth() {
    return resize_event_x.load();
}
int32_t func__resizeheight() {
    return resize_event_y.load();
}
int32_t func__scaledwidth() {
    return environment_2d__screen_scaled_width.load();
}
int32_t func__scaledheight() {
    return environment_2d__screen_scaled_height.load();
}

// ---- visibility, position, minimising ----

void sub__screenhide() {
    if (error_pending() || screen_hide.load()) return;
    libzv_start_glut_thread();
    libzv_glut_hide_window();
    screen_hide.store(1);
}

void sub__screenshow() {
    if (error_pending()) return;
    screen_hide.store(0);
    libzv_start_glut_thread();
    libzv_glut_show_window();
}

int32_t func__screenhide() {
    return -screen_hide.load();
}

int32_t func__screenx() {
    if (!libzv_is_glut_up()) {
        error(5);
        return 0;
    }
    return libzv_glut_get(GLUT_WINDOW_X) - libzv_glut_get(GLUT_WINDOW_BORDER_WIDTH);
}

int32_t func__screeny() {
    if (!libzv_is_glut_up()) {
        error(5);
        return 0;
    }
    return libzv_glut_get(GLUT_WINDOW_Y) - libzv_glut_get(GLUT_WINDOW_BORDER_WIDTH) -
           libzv_glut_get(GLUT_WINDOW_HEADER_HEIGHT);
}

void sub__screenmove(int32_t x, int32_t y, int32_t form) {
    if (error_pending()) return;
    // Form 1 centres the window, form 2 places it at (x, y); the statement makes no other.
    if (form != 1 && form != 2) {
        error(5);
        return;
    }
    if (full_screen.load()) return;
    if (!libzv_is_glut_up()) {
        error(5);
        return;
    }
    if (form == 1) {
        int desktop_width = settled_glut_get(GLUT_SCREEN_WIDTH);
        int desktop_height = libzv_glut_get(GLUT_SCREEN_HEIGHT);
        x = (desktop_width - libzv_glut_get(GLUT_WINDOW_WIDTH)) / 2;
        y = (desktop_height - libzv_glut_get(GLUT_WINDOW_HEIGHT)) / 2;
    }
    libzv_glut_position_window(x, y);
}

void sub_screenicon() {
    if (error_pending()) return;
    if (!libzv_is_glut_up()) {
        error(5);
        return;
    }
    libzv_glut_iconify_window();
}

int32_t func_screenicon() {
    return libzv_is_glut_up() && platform_window_minimised() ? -1 : 0;
}

int32_t func_windowexists() {
    return libzv_is_glut_up() ? 1 : 0;
}

int32_t func_screenwidth() {
    int width = 0, height = 0;
    platform_desktop_size(&width, &height);
    return width;
}

int32_t func_screenheight() {
    int width = 0, height = 0;
    platform_desktop_size(&width, &height);
    return height;
}

// ---- dropped files ----

void sub__filedrop(int32_t on_off) {
    if (error_pending() || !libzv_is_glut_up()) return;
    if (on_off == 0 || on_off == 1) {
        platform_window_accept_drops(true);
        acceptFileDrop.store(-1);
    } else if (on_off == 2) {
        platform_window_accept_drops(false);
        acceptFileDrop.store(0);
    }
}

int32_t func__filedrop() {
    return acceptFileDrop.load();
}

void sub__finishdrop() {
    if (error_pending()) return;
    std::lock_guard<std::mutex> guard(drop_lock);
    release_drop();
}

int32_t func__totaldroppedfiles() {
    return totalDroppedFiles.load(std::memory_order_acquire);
}

zvs *func__droppedfile(int32_t index, int32_t passed) {
    const bool indexed = passed & 1;
    std::string name;
    {
        std::lock_guard<std::mutex> guard(drop_lock);
        if (!hdrop) {
            dropped_file_position = -1;
            return temporary_text("");
        }
        const int64_t total = platform_drop_count(hdrop);
        int64_t position = indexed ? int64_t(index) - 1 : int64_t(dropped_file_position) + 1;
        const std::string *found =
            position >= 0 && position < total ? platform_drop_name(hdrop, uint32_t(position)) : nullptr;
        // Reading in order past the end (or a name that cannot be read) lets the drop go; a wrong index
        // leaves it for the next read.
        if (!found) {
            if (!indexed || (position >= 0 && position < total)) release_drop();
            dropped_file_position = -1;
            return temporary_text("");
        }
        name = *found;
        dropped_file_position = int32_t(position);
        if (!indexed && position == total - 1) {
            release_drop();
            dropped_file_position = -1;
        }
    }
    return temporary_text(name);
}

void window_files_dropped(platform_drop *drop) {
    std::lock_guard<std::mutex> guard(drop_lock);
    release_drop();
    hdrop = drop;
    // A new drop is read from its first name, whatever was read of the one before.
    dropped_file_position = -1;
    totalDroppedFiles.store(int32_t(platform_drop_count(drop)), std::memory_order_release);
    LIBZV_LOG(LOGLEVEL_TRACE, LOGSCOPE_LIBZV, "%d files dropped", int(platform_drop_count(drop)));
}
