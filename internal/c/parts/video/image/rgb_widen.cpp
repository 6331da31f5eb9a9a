// The widening runs from the last pixel down, so every write lands at or above bytes already read:
// pixel i is read from 3i and written to 4i. Four pixels (three words) at a time where it can.
#include "rgb_widen.h"

#include <cstring>

namespace {

inline uint32_t opaque(uint32_t r, uint32_t g, uint32_t b) {
    return 0xFF000000u | r << 16 | g << 8 | b;
}

} // namespace

void widen_rgb_to_runtime_order(uint8_t *rgb, size_t n) {
    size_t blocks = n / 4;
    for (size_t i = n; i-- > blocks * 4;) {
        uint32_t v = opaque(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
        memcpy(rgb + i * 4, &v, 4);
    }
    for (size_t k = blocks; k-- > 0;) {
        // Bytes R0 G0 B0 R1 | G1 B1 R2 G2 | B2 R3 G3 B3, read as little-endian words.
        uint32_t w[3], out[4];
        memcpy(w, rgb + k * 12, 12);
        out[0] = opaque(w[0] & 0xFF, (w[0] >> 8) & 0xFF, (w[0] >> 16) & 0xFF);
        out[1] = opaque(w[0] >> 24, w[1] & 0xFF, (w[1] >> 8) & 0xFF);
        out[2] = opaque((w[1] >> 16) & 0xFF, w[1] >> 24, w[2] & 0xFF);
        out[3] = opaque((w[2] >> 8) & 0xFF, (w[2] >> 16) & 0xFF, w[2] >> 24);
        memcpy(rgb + k * 16, out, 16);
    }
}
