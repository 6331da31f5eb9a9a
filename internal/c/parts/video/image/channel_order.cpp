// The runtime's channel order for decoded pixels.
#include "image_internal.h"

#include <cstring>

// Red, green, blue, alpha bytes into 0xAARRGGBB values (blue, green, red, alpha in memory), in place:
// the only pass over the pixels on the tool's path, so it works on four pixels at a time.
void image_convert_channels(uint8_t *pixels, int32_t width, int32_t height) {
    typedef uint32_t u32x4 __attribute__((vector_size(16)));
    size_t n = size_t(width) * size_t(height), i = 0;
    for (; i + 4 <= n; i += 4) {
        u32x4 v;
        memcpy(&v, pixels + i * 4, sizeof v);
        v = (v & 0xFF00FF00) | ((v >> 16) & 0xFF) | ((v & 0xFF) << 16);
        memcpy(pixels + i * 4, &v, sizeof v);
    }
    for (; i < n; i++) {
        uint32_t v;
        memcpy(&v, pixels + i * 4, sizeof v);
        v = (v & 0xFF00FF00) | ((v >> 16) & 0xFF) | ((v & 0xFF) << 16);
        memcpy(pixels + i * 4, &v, sizeof v);
    }
}
