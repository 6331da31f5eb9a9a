// The window thread's identity and state.
#include "libzv/src/threads/window_thread_state.h"

std::atomic<int32_t> screen_hide{0};

namespace {

std::thread::id window_thread_id;  // written once by start-up before any other thread exists
std::atomic<int32_t> window_up{0}; // the window thread writes 1 once; any thread reads

} // namespace

void libzv_mark_window_thread() {
    window_thread_id = std::this_thread::get_id();
}

bool libzv_is_window_thread() {
    return libzv_is_window_thread(std::this_thread::get_id());
}

bool libzv_is_window_thread(std::thread::id thread) {
    return thread == window_thread_id;
}

int libzv_is_glut_up() {
    return window_up.load(std::memory_order_acquire);
}

void libzv_mark_glut_up() {
    window_up.store(1, std::memory_order_release);
}
