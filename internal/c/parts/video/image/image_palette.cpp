// Reducing 32-bit pixels to 8-bit indices: the exact palette of an image of at most 256 colours, the
// dithered 3-3-2 palette otherwise, and the mapping onto the default 256-colour palette.
#include "image_internal.h"
#include "libzv/src/logging/logging.h"
#include "libzv/video/palettes.h"

#include <cstdlib>
#include <unordered_map>

namespace {

// Sums the differences of the three low bytes; the top byte plays no part, so the result runs from
// 0 to 765 (3 x 255).
int channel_distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
        d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    return d;
}

} // namespace

// Indices follow the order of first appearance. The key is the whole 32-bit value, so pixels that
// differ only in their top byte take separate entries. palette needs room for 256 entries and has
// already been overwritten when a 257th colour makes the call return null.
uint8_t *image_extract_8bpp(const uint32_t *pixels, int32_t width, int32_t height, uint32_t *palette) {
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Extracting 8bpp image (%i, %i) from 32bpp", width, height);
    size_t n = size_t(width) * size_t(height);
    auto *indices = static_cast<uint8_t *>(malloc(n));
    if (!indices) return nullptr;
    std::unordered_map<uint32_t, uint8_t> seen;
    seen.reserve(512);
    for (size_t i = 0; i < n; i++) {
        auto it = seen.find(pixels[i]);
        if (it != seen.end()) {
            indices[i] = it->second;
            continue;
        }
        // Tested only for a colour not yet in the map, so exactly 256 colours pass and the index
        // never exceeds 255.
        if (seen.size() == 256) {
            LIBZV_LOG(LOGLEVEL_TRACE, LOGSCOPE_IMAGE, "Image has more than %i unique colors", 256);
            free(indices);
            return nullptr;
        }
        uint8_t index = uint8_t(seen.size());
        seen.emplace(pixels[i], index);
        palette[index] = pixels[i];
        indices[i] = index;
    }
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Unique colors = %i", int(seen.size()));
    for (size_t e = seen.size(); e < 256; e++) palette[e] = 0;
    return indices;
}

uint8_t *image_convert_8bpp(const uint32_t *pixels, int32_t width, int32_t height, uint32_t *palette) {
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Converting 32bpp image (%i, %i) to 8bpp", width, height);
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    auto *indices = static_cast<uint8_t *>(malloc(size_t(width) * size_t(height)));
    if (!indices) return nullptr;
    // 64-bit sums: a large image of one colour would overflow 32 bits and give that colour wrongly.
    uint64_t sum_r[256] = {}, sum_g[256] = {}, sum_b[256] = {}, count[256] = {};
    for (int32_t y = 0; y < height; y++) {
        for (int32_t x = 0; x < width; x++) {
            size_t i = size_t(y) * size_t(width) + size_t(x);
            uint32_t v = pixels[i];
            // One offset of 0 to 30, picked by position, goes to all three channels: a grey of 20
            // stays 20 at x = 0, y = 0 and gets index 0, but becomes 36 at x = 1 and gets index
            // 0x24.
            int t = 2 * bayer[y & 3][x & 3];
            // Without the limit, 255 + 30 = 285 would lose its top three bits in the red mask and
            // turn full red into none.
            uint32_t r = std::min<uint32_t>(((v >> 16) & 0xFF) + t, 255);
            uint32_t g = std::min<uint32_t>(((v >> 8) & 0xFF) + t, 255);
            uint32_t b = std::min<uint32_t>((v & 0xFF) + t, 255);
            uint8_t index = uint8_t((r & 0xE0) | ((g >> 3) & 0x1C) | (b >> 6));
            indices[i] = index;
            sum_r[index] += r, sum_g[index] += g, sum_b[index] += b, count[index]++;
        }
    }
    // Each entry is the mean of the offset values that fell on its index; an index no pixel uses
    // becomes opaque black.
    for (int e = 0; e < 256; e++) {
        uint64_t n = count[e];
        palette[e] = n ? uint32_t(0xFF000000 | (sum_r[e] / n) << 16 | (sum_g[e] / n) << 8 | (sum_b[e] / n))
                       : 0xFF000000;
    }
    return indices;
}

void image_remap_palette(uint8_t *indices, int32_t width, int32_t height, const uint32_t *palette) {
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Remapping 8bpp image (%i, %i) palette", width, height);
    uint8_t match[256];
    for (int e = 0; e < 256; e++) {
        // 765 is the largest possible distance, so index 0 is right if nothing beats it. The
        // strict comparison keeps the lowest index among equals.
        int best = 765, best_index = 0;
        for (int d = 0; d < 256; d++) {
            int distance = channel_distance(palette[e], palette_256[d]);
            if (distance < best) best = distance, best_index = d;
        }
        match[e] = uint8_t(best_index);
    }
    size_t n = size_t(width) * size_t(height);
    for (size_t i = 0; i < n; i++) indices[i] = match[indices[i]];
}
