// stb_image's implementation, compiled once for the whole runtime. Debian ships it as a header only
// here; linking its shared library as well would give two copies.
//
// Sides beyond 65535 can never become an image, so stb_image refuses them before allocating anything
// (its own default allows 2^24). Fuzzing builds lower the limit further, like the decoders' own.
#ifndef ZV_STBI_MAX_DIMENSIONS
#define ZV_STBI_MAX_DIMENSIONS 65535
#endif
#define STBI_MAX_DIMENSIONS ZV_STBI_MAX_DIMENSIONS
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
