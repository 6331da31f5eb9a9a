// Large pages on Windows need a privilege a user does not have by default: nothing to ask for.
#include "../platform.h"

void platform_prefer_large_pages(void *, size_t) {}
