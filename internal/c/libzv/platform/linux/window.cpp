// The window's platform side on X11.
#include "../platform.h"

void platform_window_adopt(uint64_t) {}
void platform_window_fix_size(int, int) {}
void platform_window_poll() {}
