// stb_image's implementation, compiled once for the whole runtime. Debian ships it as a header only
// here; linking its shared library as well would give two copies.
//
// Fuzzing builds cap the sides stb_image accepts (ZV_STBI_MAX_DIMENSIONS), as they cap the decoders'
// results, to keep large allocations out of the fuzzers' memory budget. Elsewhere stb_image keeps its
// own limit and the loader refuses sides beyond 65535 with its own warning.
#ifdef ZV_STBI_MAX_DIMENSIONS
#define STBI_MAX_DIMENSIONS ZV_STBI_MAX_DIMENSIONS
#endif
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
