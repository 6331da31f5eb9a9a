// The hardware drawing commands: what lets a program show a hardware image over the screen. The program
// thread queues "put" and "free image" commands, each tagged with the order of the display frame it
// belongs to (the next reservation's); the window thread draws the puts of the frame order it is showing
// at the two hardware layers' positions, and retires older commands first, carrying out their frees
// then. A put therefore shows for one frame: a program that wants an image to stay puts it again
// before each frame (with automatic display off, before each display request).
#pragma once

#include <cstdint>

// Program thread: queues a put of the whole hardware image into the screen rectangle (inclusive
// corners, screen pixels; x2 < x1 or y2 < y1 mirrors) on hardware layer 0 or 1, blended by its alpha
// unless the image's blending switch is off now. Returns 1 when queued, 0 when the handle names no live
// hardware image of the program or the queue is full (logged).
int32_t hardware_img_queue_put(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               int32_t layer = 0);
// Program thread: the program lets go of a live hardware image. It stops being an image at once; the
// window thread frees it once the frames that may draw it are retired, or this thread frees it now when
// the window is not up (no GL object can exist then).
void hardware_img_queue_free(int32_t handle);

// Window thread: carries out and drops every command older than the frame order shown.
void hardware_commands_retire(int64_t order);
// Window thread: draws the puts of the frame order shown that belong to layer 0 or 1.
void hardware_commands_replay(int64_t order, int32_t layer);
// Commands waiting (for tests and the log).
int64_t hardware_commands_pending();
// Most commands that may wait; further puts are refused.
constexpr int64_t hardware_commands_max = 65536;
