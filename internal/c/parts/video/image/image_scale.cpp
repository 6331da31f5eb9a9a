// The upscaler table and the scaling step of the loader.
#include "image_internal.h"
#include "libzv/src/logging/logging.h"

const char *const image_scaler_names[image_scaler_count] = {"NONE",  "SXBR2", "SXBR3", "SXBR4", "MMPX2",
                                                            "HQ2XA", "HQ2XB", "HQ3XA", "HQ3XB"};
const int image_scaler_factors[image_scaler_count] = {1, 2, 3, 4, 2, 2, 2, 3, 3};

void image_scale(decoded_image &, int scaler) {
    if (scaler == 0) return;
    // The scaling algorithms are not built yet: every scaler but NONE is unsupported for now, and the
    // pixels stay as they are.
    LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Unsupported scaler %i", scaler);
}
