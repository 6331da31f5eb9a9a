// freeglut keeps its X window to itself; the current GL context's drawable is that window.
#include "../platform.h"

#include <GL/glx.h>

uint64_t platform_current_gl_window() {
    return uint64_t(glXGetCurrentDrawable());
}
