// libFuzzer target for the ICO and CUR decoder: each input is decoded from memory twice, over
// differently scribbled memory, embedded PNG entries through stb_image included. A refusal or a caught
// error (no pixels) is fine; a crash, a sanitizer report, a hang, two decodes that differ, a result
// outside the size limit or a buffer shorter than its reported size is a finding.
//
// Built and run by tools/fuzz, seeded with the ICO test fixtures.
#include "parts/video/image/curico/curico.h"

#include "decoder_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    check_decode(curico_load_memory, data, size, {4, 4, decoded_bytes_max});
    return 0;
}
