// libFuzzer target for the pixel-art upscalers through the loader's scaling step: the first byte picks
// the scaler, the second the width, the rest are the pixels (as many whole rows as there are). The
// result must have the scaler's size and every channel within the input's range of that channel; a
// crash, a sanitizer report or a hang is a finding.
//
// Built and run by tools/fuzz.
#include "parts/video/image/image_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 6) return 0;
    const int scaler = 1 + data[0] % 8;
    const int32_t width = 1 + data[1] % 32;
    const int32_t height = int32_t(std::min<size_t>((size - 2) / 4 / size_t(width), 32));
    if (height == 0) return 0;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    decoded_image img;
    img.pixels = static_cast<uint8_t *>(std::malloc(bytes));
    std::memcpy(img.pixels, data + 2, bytes);
    img.width = width, img.height = height, img.components = 4;

    uint8_t lo[4] = {255, 255, 255, 255}, hi[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < bytes; i++)
        lo[i % 4] = std::min(lo[i % 4], data[2 + i]), hi[i % 4] = std::max(hi[i % 4], data[2 + i]);

    image_scale(img, scaler);
    const int factor = image_scaler_factors[scaler];
    if (img.width != width * factor || img.height != height * factor) std::abort();
    for (size_t i = 0; i < bytes * size_t(factor * factor); i++)
        if (img.pixels[i] < lo[i % 4] || img.pixels[i] > hi[i % 4]) std::abort();
    std::free(img.pixels);
    return 0;
}
