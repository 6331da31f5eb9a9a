// Whole pages of a buffer given back with MADV_DONTNEED: private anonymous memory (every heap and every
// large allocation) reads as zero-filled pages afterwards, made only when touched.
#include "../platform.h"

#include <sys/mman.h>

bool platform_discard_pages(void *memory, size_t bytes) {
    constexpr uintptr_t page = 4096;
    uintptr_t start = (reinterpret_cast<uintptr_t>(memory) + page - 1) & ~(page - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(memory) + bytes) & ~(page - 1);
    if (end <= start) return true;
    return madvise(reinterpret_cast<void *>(start), end - start, MADV_DONTNEED) == 0;
}
