// libFuzzer target for the image loader's front end from memory: the first byte picks the target (32,
// 256, 257) and whether to ask for a scaler, the rest is the image file's bytes. Every decoder of the
// chain sees the input, twice, over differently scribbled memory: both loads must give the same image
// (size, mode, every pixel, and an 8-bit image's palette), and a result must be an image of the size
// decoded. Both are freed again so memory stays flat over the run.
//
// Built and run by tools/fuzz, seeded with the loader's and the decoders' fixtures.
#include "libzv/src/errors/error_handle.h"
#include "libzv/src/strings/zvs.h"
#include "libzv/video/images.h"
#include "parts/video/image/image.h"
#include "tests/support/headless_runtime.h"

#include "decoder_check.h"

namespace {

// One load over memory scribbled for `pass`, checked on its own; its handle, or -1.
int32_t load_scribbled(const uint8_t *data, size_t size, int32_t mode, const char *requirements, int pass) {
    uint32_t mark = zvs_tmp_list_nexti;
    zvs *bytes = zvs_new_txt_len(reinterpret_cast<const char *>(data), int32_t(size));
    zvs *req = zvs_new_txt(requirements);
    scribble_begin(pass);
    int32_t handle = func__loadimage(bytes, mode, req, 3);
    scribble_end();
    zvs_cleanup_temps(mark, 0);
    if (int32_t error = new_error.load()) decoder_check_fail("a load raised error %d for its data", error);
    if (handle == -1) return handle;
    if (handle >= -1 || !image_index_valid(uint32_t(-handle)))
        decoder_check_fail("a load gave handle %d", handle);
    const img_struct &im = img[-handle];
    if (im.width == 0 || im.height == 0 || im.mode != (mode == 32 ? 32 : 256))
        decoder_check_fail("a load gave a %u x %u image of mode %u for mode %d", im.width, im.height, im.mode,
                           mode);
    return handle;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    headless_runtime();
    if (size < 1) return 0;
    static const int32_t modes[] = {32, 256, 257};
    int32_t mode = modes[data[0] % 3];
    // The cheapest scaler: the scalers have a target of their own, and Super-xBR on the largest image
    // the decoders may return here takes seconds under the sanitizers, which slows the whole run.
    const char *req = data[0] & 4 ? "MEMORY MMPX2" : "MEMORY";
    int32_t first = load_scribbled(data + 1, size - 1, mode, req, 0);
    int32_t second = load_scribbled(data + 1, size - 1, mode, req, 1);
    same_value("whether there is an image", first != -1, second != -1);
    if (first == -1) return 0;
    // The second load may have grown the table, which moves the records.
    const img_struct &a = img[-first], &b = img[-second];
    same_value("width", a.width, b.width);
    same_value("height", a.height, b.height);
    same_value("mode", a.mode, b.mode);
    same_bytes("pixel", a.pixels, b.pixels, size_t(a.width) * a.height * a.pixel_bytes, a.pixel_bytes,
               a.width);
    if (a.mode == 256)
        same_bytes("palette", reinterpret_cast<const uint8_t *>(a.palette),
                   reinterpret_cast<const uint8_t *>(b.palette), 256 * sizeof(uint32_t), sizeof(uint32_t), 0);
    sub__freeimage(first, 1);
    sub__freeimage(second, 1);
    return 0;
}
