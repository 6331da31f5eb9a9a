// freeglut keeps its window to itself; the current GL context draws into that window's device context.
#include "../platform.h"

#include <windows.h>

uint64_t platform_current_gl_window() {
    HDC dc = wglGetCurrentDC();
    return dc ? uint64_t(reinterpret_cast<uintptr_t>(WindowFromDC(dc))) : 0;
}
