// The window thread: creating the freeglut window (at start-up, or deferred until the program first
// shows its screen) and handing the process's main thread to freeglut's event loop.
#pragma once

#include "window_thread_state.h" // which thread is the window thread, and whether its window is up

#include <atomic>
#include <cstdint>

// 1 when the GL driver offers framebuffer objects. Written once at window creation.
extern int32_t framebufferobjects_supported;

// Start-up: creates the window now unless the screen starts hidden.
void libzv_glut_presetup(int argc, char **argv);
// Start-up, on the main thread: starts the display loop, creates a deferred window when the program
// asks for it, and runs freeglut's event loop. Never returns.
[[noreturn]] void libzv_start_main_thread(int argc, char **argv);
// Program thread: makes sure the window exists, waiting for the window thread to create a deferred one.
void libzv_start_glut_thread();
