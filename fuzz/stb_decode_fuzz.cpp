// libFuzzer target for the decoder chain's first step alone: stb_image behind the loader's checks, with
// the loader's own Photoshop and 16-bit netpbm readers. Each input is decoded from memory. A refusal
// (no pixels) is fine; a crash, a sanitizer report, a hang, or a result that is not a buffer of the
// reported size with 1 to 4 source components and sides within the limits is a finding.
//
// Built and run by tools/fuzz, seeded with tests/fixtures/formats.
#include "parts/video/image/decoded_pixels.h"
#include "parts/video/image/stb_decode.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    int32_t width = -1, height = -1, components = -1;
    uint8_t *pixels = stb_decode_memory(data, size, &width, &height, &components);
    if (!pixels) return 0;
    // The sides: stb_image's are capped below the records' limit in fuzzing builds, the Photoshop
    // reader's buffer comes from allocate_decoded_pixels. The bytes: stb_image keeps its results under
    // 2 GiB (decoded_bytes_max outside fuzzing builds; the loader refuses larger results after this
    // step), the Photoshop reader keeps to decoded_bytes_max.
    uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
    bool psd = size >= 4 && memcmp(data, "8BPS", 4) == 0;
    if (components < 1 || components > 4 || width < 0 || height < 0 ||
        uint64_t(width) > decoded_dimension_max || uint64_t(height) > decoded_dimension_max ||
        bytes > (psd ? decoded_bytes_max : uint64_t(INT32_MAX)))
        std::abort();
    // Every byte is read, so a buffer shorter than reported shows under AddressSanitizer.
    volatile uint8_t sink = 0;
    for (uint64_t i = 0; i < bytes; i++) sink = sink ^ pixels[i];
    std::free(pixels);
    return 0;
}
