// Nothing to ask for ahead on Windows: pages fault in as they are written.
#include "../platform.h"

void platform_prefault_soon(void *, size_t) {}
void platform_prefault_cancel(const void *) {}
