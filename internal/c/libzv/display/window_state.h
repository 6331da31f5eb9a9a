// The window as a whole, as the program sees it: title, focus, full screen, resizing, visibility,
// position, minimising and files dropped on it. Most operations set a request flag for the draw callback
// or queue a window-thread message; the queries ask the platform layer. All run on the program thread
// unless said otherwise.
#pragma once

#include <atomic>
#include <cstdint>

struct zvs;
struct platform_drop;

// The title the program set, zero-terminated; null until it sets one. Program thread writes; the window
// thread reads it only while it creates the window, when the program thread waits or has not started.
extern char *window_title;
// The native window (the X window id), stored by the window thread at creation; 0 before.
extern std::atomic<uint64_t> window_handle, generic_window_handle;
// Modes the Alt+Enter cycle may use: -1 none (Alt+Enter is an ordinary key), 0 any, 1 stretched only,
// 2 square pixels only; and smoothing: 1 only smooth, -1 only sharp, 0 either. Program thread writes;
// key intake reads.
extern std::atomic<int32_t> fullscreen_allowedmode, fullscreen_allowedsmooth;
// -1 while files may be dropped on the window. Program thread.
extern std::atomic<int32_t> acceptFileDrop;
// Files in the drop held, 0 when none. The window thread sets it when a drop arrives; the program thread
// reads it and clears it when it lets the drop go.
extern std::atomic<int32_t> totalDroppedFiles;
// The drop held, null when none; guarded inside window_state.cpp (read it through the operations).
extern platform_drop *hdrop;
// The dropped file read last (from 0), -1 when none. Program thread.
extern int32_t dropped_file_position;
// The program's own settings, fixed before start-up: the user may resize the window, and the automatic
// scaling to start with (0 off, 1 stretch, 2 stretch smoothly).
extern int32_t ScreenResize, ScreenResizeScale;

// Title and focus.
void sub__title(zvs *text);
// The program's title as a temporary string; "" when it set none.
zvs *func__title();
int64_t func__handle();
int32_t func__hasfocus();
// Window thread, at creation: the native window.
void Zorvik_Window_Handle(uint64_t handle);
// ScreenResize, so that the window layer can give the window a resizable frame.
int32_t Zorvik_Resizable();
void set_foreground_window(uint64_t handle);

// Full screen; the change itself happens at the next draw.
void sub__fullscreen(int32_t method, int32_t passed);
void sub__allowfullscreen(int32_t mode, int32_t smooth);
int32_t func__fullscreen();
int32_t func__fullscreensmooth();

// Resizing.
void sub__resize(int32_t on_off, int32_t scale);
int32_t func__resize();
int32_t func__resizewidth();
int32_t func__resizeheight();
int32_t func__scaledwidth();
int32_t func__scaledheight();

// Visibility, position, minimising.
void sub__screenhide();
void sub__screenshow();
int32_t func__screenhide();
int32_t func__screenx();
int32_t func__screeny();
void sub__screenmove(int32_t x, int32_t y, int32_t form);
void sub_screenicon();
int32_t func_screenicon();
int32_t func_windowexists();
int32_t func_screenwidth();
int32_t func_screenheight();

// Dropped files.
void sub__filedrop(int32_t on_off);
int32_t func__filedrop();
void sub__finishdrop();
int32_t func__totaldroppedfiles();
// The next dropped file's name (bit 0 of passed: index, from 1, names the file instead) as a temporary
// string; "" past the end or without a drop.
zvs *func__droppedfile(int32_t index, int32_t passed);
// Window thread: a drop has arrived (it is owned from now on). A drop still held is let go first.
void window_files_dropped(platform_drop *drop);
