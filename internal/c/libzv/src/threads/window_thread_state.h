// What every room may ask about the window thread without depending on how the window is made: which
// thread it is, whether the window is up, whether the screen is hidden.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

// 1 while the screen is hidden; set at start-up when the program starts with a hidden screen, in which
// case the window is created only when the program asks for it. Start-up writes; any thread reads.
extern std::atomic<int32_t> screen_hide;

// Start-up, on the main thread: remembers that this thread is the window thread.
void libzv_mark_window_thread();
bool libzv_is_window_thread();
bool libzv_is_window_thread(std::thread::id thread);

// 1 once the window exists.
int libzv_is_glut_up();
// The window thread, once it has made the window.
void libzv_mark_glut_up();
