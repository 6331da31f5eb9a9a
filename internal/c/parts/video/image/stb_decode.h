// The decoder chain's first step: stb_image, behind the loader's checks of what it would mishandle
// (stb_guards.h), with the loader's own readers for Photoshop files and 16-bit netpbm files, which
// stb_image decodes with wrong colours.
#pragma once

#include <cstddef>
#include <cstdint>

// Red, green, blue, alpha bytes from malloc, or null. Width, height and the source's component count
// (1 to 4) come back through the out-arguments. A refused input logs WARN "Failed to load FORMAT: WHY".
uint8_t *stb_decode_file(const char *path, int32_t *width, int32_t *height, int32_t *components);
uint8_t *stb_decode_memory(const void *data, size_t size, int32_t *width, int32_t *height,
                           int32_t *components);
