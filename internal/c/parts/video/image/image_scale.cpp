// The upscaler table and the scaling step of the loader: one dispatch from the scaler index to its
// algorithm, between allocating the larger buffer and releasing the old one.
#include "decoded_pixels.h"
#include "image_internal.h"
#include "libzv/src/logging/logging.h"
#include "scalers/scalers.h"

#include <cstdlib>

const char *const image_scaler_names[image_scaler_count] = {"NONE",  "SXBR2", "SXBR3", "SXBR4", "MMPX2",
                                                            "HQ2XA", "HQ2XB", "HQ3XA", "HQ3XB"};
const int image_scaler_factors[image_scaler_count] = {1, 2, 3, 4, 2, 2, 2, 3, 3};

namespace {

// Runs scaler 1..8 from src into dst; false when the algorithm could not run (its working memory).
bool run_scaler(int scaler, const uint8_t *src, int32_t width, int32_t height, uint8_t *dst) {
    switch (scaler) {
    case 1:
        return super_xbr2_scale(src, width, height, dst);
    case 2:
        return super_xbr3_scale(src, width, height, dst);
    case 3:
        return super_xbr4_scale(src, width, height, dst);
    case 4:
        mmpx2_scale(src, width, height, dst);
        return true;
    case 5:
        hq2x_scale(src, width, height, dst, hqx_variant::a);
        return true;
    case 6:
        hq2x_scale(src, width, height, dst, hqx_variant::b);
        return true;
    case 7:
        hq3x_scale(src, width, height, dst, hqx_variant::a);
        return true;
    case 8:
        hq3x_scale(src, width, height, dst, hqx_variant::b);
        return true;
    }
    return false;
}

} // namespace

void image_scale(decoded_image &img, int scaler) {
    if (scaler == 0) return;
    if (scaler < 1 || scaler >= image_scaler_count) {
        // Without an algorithm there is no factor either, so nothing is allocated.
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Unsupported scaler %i", scaler);
        return;
    }
    const int factor = image_scaler_factors[scaler];
    const uint64_t width = uint64_t(img.width) * factor, height = uint64_t(img.height) * factor;
    // Too large for the loader, or no memory: the image stays at its decoded size (logged there).
    decoded_pixels scaled = allocate_decoded_pixels(width, height);
    if (!scaled) return;
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Scaler %i: (%i x %i) -> (%i x %i)", scaler, img.width,
              img.height, int(width), int(height));
    if (!run_scaler(scaler, img.pixels, img.width, img.height, scaled.get())) return;
    free(img.pixels);
    img.pixels = scaled.release();
    img.width = int32_t(width), img.height = int32_t(height);
}
