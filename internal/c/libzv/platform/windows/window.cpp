// The window's platform side on Windows. freeglut's window procedure is subclassed: the layer's own
// procedure sees every message first, calls the runtime's hook around it, takes the keys and the file
// drops freeglut does not report, and hands everything on to freeglut. Focus, minimised state and the
// desktop size are the system's answers for the adopted window, safe from any thread.
#include "../platform.h"
#include "window_keys.h"

#include <atomic>
#include <vector>
#include <windows.h>

// After windows.h, which it builds on.
#include <shellapi.h>

namespace {

std::atomic<HWND> window{nullptr};    // written once by the window thread at adoption; read by any thread
WNDPROC freeglut_procedure = nullptr; // window thread
bool unicode_window = false;          // window thread
bool resizable = false;               // window thread, before adoption
void (*expose_handler)() = nullptr;   // window thread
void (*key_handler)(const platform_key_event &event) = nullptr;  // window thread
void (*event_hook)(int stage, int kind, uint32_t key) = nullptr; // window thread
void (*drop_handler)(platform_drop *drop) = nullptr;             // window thread
std::atomic<bool> drops_wanted{false};                           // any thread
window_key_slots key_slots;                                      // window thread

constexpr LONG_PTR sizing_styles = WS_THICKFRAME | WS_MAXIMIZEBOX;

// The names of a drop, in the order the drag source gave them, each read whole.
platform_drop *read_drop(HDROP files) {
    platform_drop *drop = platform_drop_new();
    UINT count = DragQueryFileA(files, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; i++) {
        UINT length = DragQueryFileA(files, i, nullptr, 0);
        std::vector<char> name(size_t(length) + 1, '\0');
        UINT got = DragQueryFileA(files, i, name.data(), length + 1);
        platform_drop_add(drop, std::string(name.data(), got));
    }
    return drop;
}

void set_sizing(HWND w, bool allowed) {
    LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
    LONG_PTR wanted = allowed ? (style | sizing_styles) : (style & ~sizing_styles);
    if (wanted == style) return;
    // The client area keeps its size: the frame around it grows or shrinks with the style.
    RECT client{};
    GetClientRect(w, &client);
    SetWindowLongPtrW(w, GWL_STYLE, wanted);
    RECT frame = client;
    AdjustWindowRectEx(&frame, DWORD(wanted), GetMenu(w) != nullptr,
                       DWORD(GetWindowLongPtrW(w, GWL_EXSTYLE)));
    SetWindowPos(w, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

LRESULT pass_on(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    return unicode_window ? CallWindowProcW(freeglut_procedure, w, message, wparam, lparam)
                          : CallWindowProcA(freeglut_procedure, w, message, wparam, lparam);
}

LRESULT CALLBACK layer_procedure(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    uint32_t key = 0;
    int kind = window_event_kind(message, int64_t(lparam), &key);
    if (event_hook) event_hook(1, kind, key);
    LRESULT result = 0;
    if (message == WM_DROPFILES) {
        HDROP files = reinterpret_cast<HDROP>(wparam);
        if (drop_handler && drops_wanted.load()) {
            platform_drop *drop = read_drop(files);
            DragFinish(files);
            drop_handler(drop);
        } else {
            DragFinish(files);
        }
    } else {
        int press = 0;
        int handed = window_key_message(key_slots, message, uint64_t(wparam), int64_t(lparam), &press);
        if (handed && key_handler) key_handler(platform_key_event{handed, 0, 0, press});
        if (message == WM_PAINT && expose_handler) expose_handler();
        result = pass_on(w, message, wparam, lparam);
    }
    if (event_hook) event_hook(2, kind, key);
    return result;
}

} // namespace

void platform_window_set_expose_handler(void (*handler)()) {
    expose_handler = handler;
}

void platform_window_set_key_handler(void (*handler)(const platform_key_event &event)) {
    key_handler = handler;
}

bool platform_window_delivers_keys() {
    // freeglut's callbacks get every other key from the system's messages, in their order.
    return false;
}

void platform_window_set_event_hook(void (*hook)(int stage, int kind, uint32_t key)) {
    event_hook = hook;
}

void platform_window_set_drop_handler(void (*handler)(platform_drop *drop)) {
    drop_handler = handler;
}

void platform_window_set_resizable(bool value) {
    resizable = value;
}

void platform_window_adopt(uint64_t native_window) {
    HWND w = reinterpret_cast<HWND>(uintptr_t(native_window));
    if (!w || !IsWindow(w)) return;
    // The procedure keeps the character set the window was made with, so no message is converted.
    unicode_window = IsWindowUnicode(w) != 0;
    LONG_PTR previous = unicode_window
                            ? SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(layer_procedure))
                            : SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(layer_procedure));
    if (!previous) return;
    freeglut_procedure = reinterpret_cast<WNDPROC>(previous);
    // The frame is fixed from the start; the presentation renews it with each new frame size.
    if (!resizable) set_sizing(w, false);
    window.store(w);
    if (drops_wanted.load()) DragAcceptFiles(w, TRUE);
}

void platform_window_fix_size(int width, int height) {
    HWND w = window.load();
    if (!w || width <= 0 || height <= 0) return;
    // freeglut sizes the window itself; the layer only takes the user's sizing away.
    set_sizing(w, resizable);
}

void platform_window_free_size() {
    HWND w = window.load();
    if (w) set_sizing(w, true);
}

void platform_window_poll() {
    // Everything arrives through the window procedure.
}

bool platform_window_has_focus() {
    HWND w = window.load();
    return w && GetForegroundWindow() == w;
}

bool platform_window_minimised() {
    HWND w = window.load();
    return w && IsIconic(w);
}

void platform_desktop_size(int *width, int *height) {
    *width = GetSystemMetrics(SM_CXSCREEN);
    *height = GetSystemMetrics(SM_CYSCREEN);
}

void platform_window_focus(uint64_t native_window) {
    HWND w = reinterpret_cast<HWND>(uintptr_t(native_window));
    if (w) SetForegroundWindow(w);
}

void platform_window_accept_drops(bool accept) {
    drops_wanted.store(accept);
    HWND w = window.load();
    if (w) DragAcceptFiles(w, accept ? TRUE : FALSE);
}
