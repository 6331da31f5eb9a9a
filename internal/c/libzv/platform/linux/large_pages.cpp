// Transparent huge pages through madvise: a first write to fresh memory then faults in 2 MB steps
// instead of 4 KB ones. Systems that offer them only on request ("madvise" mode) need the advice;
// where they are off the call fails and nothing changes.
#include "../platform.h"

#include <sys/mman.h>

void platform_prefer_large_pages(void *memory, size_t bytes) {
    constexpr uintptr_t huge = uintptr_t(2) << 20;
    uintptr_t start = (reinterpret_cast<uintptr_t>(memory) + huge - 1) & ~(huge - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(memory) + bytes) & ~(huge - 1);
    if (end > start) madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
}
