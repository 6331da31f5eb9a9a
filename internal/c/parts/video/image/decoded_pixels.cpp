// Size checks and allocation for decoder results. All byte counts are 64-bit: a width and height that
// each fit the limit can still overflow 32 bits when multiplied.
#include "decoded_pixels.h"

#include "libzv/src/logging/logging.h"

bool decoded_size_allowed(uint64_t width, uint64_t height) {
    bool fits = width <= decoded_dimension_max && height <= decoded_dimension_max &&
                width * height * 4 <= decoded_bytes_max;
    if (!fits)
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Image too large (%llu x %llu)", (unsigned long long)width,
                  (unsigned long long)height);
    return fits;
}

decoded_pixels allocate_decoded_pixels(uint64_t width, uint64_t height) {
    if (!decoded_size_allowed(width, height)) return nullptr;
    uint64_t bytes = width * height * 4;
    // malloc(0) may answer null, which would read as a failure.
    decoded_pixels pixels(static_cast<uint8_t *>(std::malloc(bytes ? bytes : 1)));
    if (!pixels) LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Failed to allocate %lld bytes", (long long)bytes);
    return pixels;
}
