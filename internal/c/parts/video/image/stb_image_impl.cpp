// stb_image's implementation, compiled once for the whole runtime. Debian ships it as a header only
// here; linking its shared library as well would give two copies.
//
// Fuzzing builds cap the sides stb_image accepts (ZV_STBI_MAX_DIMENSIONS), as they cap the decoders'
// results, to keep large allocations out of the fuzzers' memory budget. Elsewhere stb_image keeps its
// own limit and the loader refuses sides beyond 65535 with its own warning.
#include "libzv/platform/platform.h"
#include "stb_allocations.h"

#ifdef ZV_STBI_MAX_DIMENSIONS
#define STBI_MAX_DIMENSIONS ZV_STBI_MAX_DIMENSIONS
#endif

// stb_image copies a PNG data chunk of length 0 into its data buffer before it has allocated one: a
// memcpy with a null destination and a count of 0, which C leaves undefined. Its copies go through
// this wrapper, which skips empty ones. <cstring> comes first, so the standard declarations are
// already made when the name is redirected.
#include <cstdlib>
#include <cstring>

namespace {

thread_local uint64_t allocation_cap = UINT64_MAX;
// A buffer made ahead for the allocation of exactly ahead_bytes (stb_result_ahead); null when none.
thread_local void *ahead = nullptr;
thread_local size_t ahead_bytes = 0;

void *stbi_copy(void *to, const void *from, size_t count) {
    return count ? std::memcpy(to, from, count) : to;
}

// Image-sized buffers (component planes, inflated rows, the result) are written through at once: their
// page faults are taken ahead on other threads. calloc's zeros cost nothing there (fresh pages).
constexpr size_t large_buffer = size_t(8) << 20;

void *stbi_zeroed_malloc(size_t bytes) {
    if (bytes > allocation_cap) return nullptr;
    if (ahead && bytes == ahead_bytes) {
        void *p = ahead;
        ahead = nullptr;
        return p;
    }
    void *p = std::calloc(1, bytes ? bytes : 1);
    if (p && bytes >= large_buffer) platform_prefault_soon(p, bytes);
    return p;
}

void stbi_free(void *p) {
    if (p) platform_prefault_cancel(p);
    std::free(p);
}

void *stbi_zeroed_realloc(void *p, size_t old_bytes, size_t bytes) {
    if (bytes > allocation_cap) return nullptr;
    if (p) platform_prefault_cancel(p);
    auto *q = static_cast<unsigned char *>(std::realloc(p, bytes ? bytes : 1));
    if (q && bytes > old_bytes) std::memset(q + old_bytes, 0, bytes - old_bytes);
    return q;
}

} // namespace

uint64_t stb_allocation_allowance(uint64_t width, uint64_t height) {
    return 20 * (width + 32) * (height + 32) + (4u << 20);
}

stb_allocation_cap::stb_allocation_cap(uint64_t bytes) : previous(allocation_cap) {
    allocation_cap = bytes;
}
stb_allocation_cap::~stb_allocation_cap() {
    allocation_cap = previous;
}

stb_result_ahead::stb_result_ahead(uint64_t bytes) {
    if (ahead || bytes < large_buffer || bytes > allocation_cap) return;
    ahead = std::calloc(1, size_t(bytes));
    if (!ahead) return;
    made = true;
    ahead_bytes = size_t(bytes);
    platform_prefault_soon(ahead, ahead_bytes);
}

stb_result_ahead::~stb_result_ahead() {
    // Taken by stb_image, or another object's.
    if (!made || !ahead) return;
    platform_prefault_cancel(ahead);
    std::free(ahead);
    ahead = nullptr;
}

#define memcpy stbi_copy
#define STBI_MALLOC(bytes) stbi_zeroed_malloc(bytes)
#define STBI_REALLOC_SIZED(p, old_bytes, bytes) stbi_zeroed_realloc(p, old_bytes, bytes)
#define STBI_FREE(p) stbi_free(p)
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#undef memcpy
