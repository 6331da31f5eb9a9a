// stb_image's implementation, compiled once for the whole runtime. Debian ships it as a header only
// here; linking its shared library as well would give two copies.
//
// Fuzzing builds cap the sides stb_image accepts (ZV_STBI_MAX_DIMENSIONS), as they cap the decoders'
// results, to keep large allocations out of the fuzzers' memory budget. Elsewhere stb_image keeps its
// own limit and the loader refuses sides beyond 65535 with its own warning.
#ifdef ZV_STBI_MAX_DIMENSIONS
#define STBI_MAX_DIMENSIONS ZV_STBI_MAX_DIMENSIONS
#endif

// stb_image copies a PNG data chunk of length 0 into its data buffer before it has allocated one: a
// memcpy with a null destination and a count of 0, which C leaves undefined. Its copies go through
// this wrapper, which skips empty ones. <cstring> comes first, so the standard declarations are
// already made when the name is redirected.
#include <cstring>

namespace {
void *stbi_copy(void *to, const void *from, size_t count) {
    return count ? std::memcpy(to, from, count) : to;
}
} // namespace

#define memcpy stbi_copy
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#undef memcpy
