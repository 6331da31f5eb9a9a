// Preloaded into the tool by the end-to-end tests: the first calloc of exactly ZV_FAIL_CALLOC_BYTES bytes
// fails, as an allocation fails when memory runs out; every other call goes to the C library's (or a
// sanitizer's) calloc. The tool makes its 800 x 600 32-bit screen with one calloc of 1,920,000 bytes.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

using calloc_function = void *(*)(size_t, size_t);

std::atomic<bool> failed_once{false};

// dlsym may itself call calloc before the next calloc is known: those few calls take zeroed bytes from
// here, and are never freed (free of them would not come back here).
alignas(std::max_align_t) char bootstrap[4096];
std::atomic<size_t> bootstrap_used{0};
std::atomic<bool> resolving{false};

void *bootstrap_calloc(size_t bytes) {
    bytes = (bytes + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
    const size_t at = bootstrap_used.fetch_add(bytes);
    return at + bytes <= sizeof bootstrap ? bootstrap + at : nullptr;
}

} // namespace

extern "C" void *calloc(size_t count, size_t size) {
    static calloc_function next = nullptr;
    if (!next) {
        if (resolving.exchange(true)) return bootstrap_calloc(count * size);
        next = reinterpret_cast<calloc_function>(dlsym(RTLD_NEXT, "calloc"));
    }
    static const size_t fail_bytes = [] {
        const char *text = getenv("ZV_FAIL_CALLOC_BYTES");
        return text ? size_t(strtoull(text, nullptr, 10)) : size_t(0);
    }();
    if (fail_bytes && size && count == fail_bytes / size && count * size == fail_bytes &&
        !failed_once.exchange(true))
        return nullptr;
    return next(count, size);
}
