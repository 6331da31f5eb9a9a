// Idle pacing, reshape bookkeeping and the draw callback. Until display frames are built the draw
// callback shows an empty (black) window, redrawn only when the window is new or reshaped.
#include "gl_presentation.h"

#include "libzv/platform/platform.h"
#include "libzv/src/glut_message.h"
#include "libzv/src/ticks.h"

#include <GL/freeglut.h>

int32_t current_window_width = 640, current_window_height = 400;
int32_t display_x_prev = 640, display_y_prev = 400;
int32_t resize_pending = 1;
int32_t os_resize_event = 0;
double max_fps = 60;
std::atomic<int64_t> frames_presented{0};

namespace {

int64_t idle_last_tick = 0;
double idle_budget = 0;
bool display_request_busy = false;

} // namespace

void GLUT_IDLEFUNC() {
    libzv_process_glut_queue();

    // Sleep off what is left of this frame's period; carry at most one period of lag.
    double period = 1000.0 / max_fps;
    int64_t now = GetTicks();
    idle_budget += period - double(now - idle_last_tick);
    idle_last_tick = now;
    if (idle_budget > 0) {
        platform_sleep_ms(int64_t(idle_budget));
        int64_t after = GetTicks();
        idle_budget -= double(after - idle_last_tick);
        idle_last_tick = after;
    } else {
        while (idle_budget < -period) idle_budget += period;
    }
    glutPostRedisplay();
}

void GLUT_RESHAPE_FUNC(int width, int height) {
    display_x_prev = current_window_width;
    display_y_prev = current_window_height;
    current_window_width = width;
    current_window_height = height;
    resize_pending = 0;
    os_resize_event = 1;
    libzv_glut_window_geometry_changed();
}

void GLUT_DISPLAY_REQUEST() {
    if (display_request_busy) return;
    // Nothing new to show: no GL call and no swap.
    if (!os_resize_event && frames_presented.load(std::memory_order_relaxed) > 0) return;
    display_request_busy = true;
    os_resize_event = 0;
    glViewport(0, 0, current_window_width, current_window_height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
    frames_presented.fetch_add(1, std::memory_order_release);
    display_request_busy = false;
}
