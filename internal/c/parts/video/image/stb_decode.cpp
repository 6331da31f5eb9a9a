// stb_image behind the loader's checks. A file is checked and decoded through one open stream.
#include "stb_decode.h"

#include "libzv/src/logging/logging.h"
#include "palette_completion.h"
#include "parts/video/image/decoded_pixels.h"
#include "psd/psd.h"
#include "stb_allocations.h"
#include "stb_guards.h"

#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct file_closer {
    void operator()(FILE *f) const { fclose(f); }
};

bool refused(byte_source &input) {
    stb_refusal refusal = stb_input_refusal(input);
    if (refusal)
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Failed to load %s: %s", refusal.format, refusal.reason);
    return bool(refusal);
}

// The size the header declares, read by stb_image without decoding: an image beyond the loader's limits
// is refused before stb_image allocates for it (a few header bytes can claim gigabytes, and every read
// past the end of the data gives zeros), and stb_image's allocations are capped by what that size needs.
// A header stb_image cannot read means it will not decode the data either: it gets a small cap.
bool size_allowed(bool known, int width, int height, uint64_t *cap) {
    uint64_t w = known ? uint64_t(std::abs(int64_t(width))) : 0;
    uint64_t h = known ? uint64_t(std::abs(int64_t(height))) : 0; // a top-down BMP's height is negative
    *cap = stb_allocation_allowance(w, h);
    return decoded_size_allowed(w, h);
}

// Debian's stb_image (2.27) reads 16-bit PGM and PPM samples without swapping their big-endian bytes,
// and asked for 4 channels it converts them as if they were 8-bit and then reads twice as many samples
// as its buffer holds: wrong colours, from past the buffer's end. Such files are
// decoded here with their native channels through the 16-bit call, and each sample keeps its high byte
// (the first in the file), as stb_image does for 16-bit PNG.
bool is_binary_pnm(byte_source &input) {
    input.rewind();
    if (input.get8() != 'P') return false;
    uint8_t type = input.get8();
    return type == '5' || type == '6';
}

uint8_t *expand_pnm_16bit(stbi_us *samples, int w, int h, int channels) {
    if (!samples) return nullptr;
    decoded_pixels out = allocate_decoded_pixels(uint64_t(w), uint64_t(h));
    if (out) {
        uint8_t *p = out.get();
        size_t n = size_t(w) * size_t(h);
        for (size_t i = 0; i < n; i++, p += 4) {
            const stbi_us *s = samples + i * size_t(channels);
            // The value stb_image returns has the file's first (high) byte in its low byte.
            uint8_t r = uint8_t(s[0] & 0xFF);
            p[0] = r;
            p[1] = channels >= 3 ? uint8_t(s[1] & 0xFF) : r;
            p[2] = channels >= 3 ? uint8_t(s[2] & 0xFF) : r;
            p[3] = 255;
        }
    }
    stbi_image_free(samples);
    return out.release();
}

// The rows of a non-interlaced PNG as its header declares them, for stb_png_rows_in_place; no rows for
// anything else. stb_image inflates (width * depth + 7) / 8 bytes a row for each component it
// unfilters (one for a palette), after the row's filter byte, and unfilters into at most 4 channels.
png_rows png_layout(byte_source &input) {
    static const uint8_t signature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
    input.rewind();
    for (uint8_t b : signature)
        if (input.get8() != b) return {};
    uint32_t length = input.get32be(), type = input.get32be();
    if (type == 0x43674249) { // CgBI, before the header of an iPhone's PNG
        input.skip(uint64_t(length) + 4);
        input.get32be();
        type = input.get32be();
    }
    if (type != 0x49484452) return {}; // IHDR
    uint64_t width = input.get32be(), height = input.get32be();
    uint8_t depth = input.get8(), color = input.get8();
    input.skip(2);                    // compression and filter methods
    if (input.get8() != 0) return {}; // interlaced
    uint64_t components = color == 3 ? 1 : (color & 2 ? 3 : 1) + (color & 4 ? 1 : 0);
    uint64_t row = (width * depth + 7) / 8 * components + 1;
    return {height, row, width * 4 * (depth == 16 ? 2 : 1)};
}

} // namespace

uint8_t *stb_decode_file(const char *path, int32_t *w, int32_t *h, int32_t *c) {
    std::unique_ptr<FILE, file_closer> file(fopen(path, "rb"));
    if (!file) return nullptr;
    FILE *f = file.get();
    byte_source input(f);
    if (refused(input)) return nullptr;
    if (is_psd(input)) return psd_load(input, w, h, c);
    bool pnm = is_binary_pnm(input);
    png_rows layout = png_layout(input);
    // The checks above read the file through their own buffer: stb_image starts again from the start.
    if (fseek(f, 0, SEEK_SET) != 0) return nullptr;
    int iw = 0, ih = 0, ic = 0;
    bool known = stbi_info_from_file(f, &iw, &ih, &ic);
    uint64_t bytes;
    if (!size_allowed(known, iw, ih, &bytes)) return nullptr;
    stb_allocation_cap cap(bytes);
    if (pnm && stbi_is_16_bit_from_file(f)) {
        stbi_us *samples = stbi_load_from_file_16(f, w, h, c, 0);
        return expand_pnm_16bit(samples, *w, *h, *c);
    }
    stb_png_rows_in_place in_place(layout);
    std::vector<byte_splice> completion = palette_completion(input);
    if (!completion.empty()) return stb_load_rgba_spliced(input, completion, w, h, c);
    if (fseek(f, 0, SEEK_SET) != 0) return nullptr;
    return stb_load_rgba_from_file(f, w, h, c);
}

uint8_t *stb_decode_memory(const void *data, size_t size, int32_t *w, int32_t *h, int32_t *c) {
    // stb_image takes an int length; longer inputs are not images it could read anyway.
    if (size > size_t(INT32_MAX)) return nullptr;
    const auto *bytes = static_cast<const stbi_uc *>(data);
    int len = int(size);
    byte_source input(bytes, size);
    if (refused(input)) return nullptr;
    if (is_psd(input)) return psd_load(input, w, h, c);
    int iw = 0, ih = 0, ic = 0;
    bool known = stbi_info_from_memory(bytes, len, &iw, &ih, &ic);
    uint64_t cap_bytes;
    if (!size_allowed(known, iw, ih, &cap_bytes)) return nullptr;
    stb_allocation_cap cap(cap_bytes);
    if (is_binary_pnm(input) && stbi_is_16_bit_from_memory(bytes, len)) {
        stbi_us *samples = stbi_load_16_from_memory(bytes, len, w, h, c, 0);
        return expand_pnm_16bit(samples, *w, *h, *c);
    }
    stb_png_rows_in_place in_place(png_layout(input));
    std::vector<byte_splice> completion = palette_completion(input);
    if (!completion.empty()) return stb_load_rgba_spliced(input, completion, w, h, c);
    return stb_load_rgba_from_memory(bytes, len, w, h, c);
}
