// The size an SVG document is rasterised at, the same whichever library draws it.
#include "decoded_pixels.h"
#include "image_internal.h"

#include <cmath>

bool svg_output_size(double document_width, double document_height, int scale, int32_t *width,
                     int32_t *height) {
    if (!std::isfinite(document_width) || !std::isfinite(document_height) || document_width < 1 ||
        document_height < 1)
        return false;
    // Sizes beyond the loader's limits are refused before anything is allocated for them.
    double w = std::trunc(document_width) * scale, h = std::trunc(document_height) * scale;
    if (w > double(decoded_dimension_max) || h > double(decoded_dimension_max) ||
        !decoded_size_allowed(uint64_t(w), uint64_t(h)))
        return false;
    *width = int32_t(w);
    *height = int32_t(h);
    return true;
}
