// Windows has no call that both frees a heap buffer's pages and promises zeros when they are read
// again: nothing is discarded there.
#include "../platform.h"

bool platform_discard_pages(void *, size_t) {
    return false;
}
