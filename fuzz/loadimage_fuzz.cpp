// libFuzzer target for the image loader's front end from memory: the first byte picks the target (32,
// 256, 257) and whether to ask for a scaler, the rest is the image file's bytes. Every decoder of the
// chain sees the input; a result must be an image of the size decoded, and is freed again so memory
// stays flat over the run.
//
// Built and run by tools/fuzz, seeded with the loader's and the decoders' fixtures.
#include "libzv/src/errors/error_handle.h"
#include "libzv/src/strings/zvs.h"
#include "libzv/video/images.h"
#include "parts/video/image/image.h"
#include "tests/support/headless_runtime.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    headless_runtime();
    if (size < 1) return 0;
    static const int32_t modes[] = {32, 256, 257};
    int32_t mode = modes[data[0] % 3];
    // The cheapest scaler: the scalers have a target of their own, and Super-xBR on the largest image
    // the decoders may return here takes seconds under the sanitizers, which slows the whole run.
    const char *req = data[0] & 4 ? "MEMORY MMPX2" : "MEMORY";
    uint32_t mark = zvs_tmp_list_nexti;
    zvs *bytes = zvs_new_txt_len(reinterpret_cast<const char *>(data + 1), int32_t(size - 1));
    zvs *requirements = zvs_new_txt(req);
    int32_t handle = func__loadimage(bytes, mode, requirements, 3);
    if (handle != -1) {
        if (handle >= -1 || !image_index_valid(uint32_t(-handle))) std::abort();
        const img_struct &im = img[-handle];
        if (im.width == 0 || im.height == 0 || im.mode != (mode == 32 ? 32 : 256)) std::abort();
        sub__freeimage(handle, 1);
    }
    if (new_error.load()) std::abort(); // a load never raises an error for its data
    zvs_cleanup_temps(mark, 0);
    return 0;
}
