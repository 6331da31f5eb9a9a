// libFuzzer target for the decoder chain's first step alone: stb_image behind the loader's checks, with
// the loader's own Photoshop and 16-bit netpbm readers. Each input is decoded from memory twice, over
// differently scribbled memory. A refusal (no pixels) is fine; a crash, a sanitizer report, a hang, two
// decodes that differ, or a result that is not a buffer of the reported size with 1 to 4 source
// components and sides within the limits is a finding.
//
// Built and run by tools/fuzz, seeded with tests/fixtures/formats.
#include "parts/video/image/stb_decode.h"

#include "decoder_check.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // stb_image's sides are capped below the records' limit in fuzzing builds, the Photoshop reader's
    // buffer comes from allocate_decoded_pixels. The bytes: stb_image keeps its results under 2 GiB
    // (decoded_bytes_max outside fuzzing builds; the loader refuses larger results after this step),
    // the Photoshop reader keeps to decoded_bytes_max.
    bool psd = size >= 4 && memcmp(data, "8BPS", 4) == 0;
    check_decode(stb_decode_memory, data, size, {1, 4, psd ? decoded_bytes_max : uint64_t(INT32_MAX)});
    return 0;
}
