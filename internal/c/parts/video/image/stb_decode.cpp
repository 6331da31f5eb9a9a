// stb_image behind the loader's checks. A file is checked and decoded through one open stream.
#include "stb_decode.h"

#include "libzv/src/logging/logging.h"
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

// stb_image takes what starts with a JPEG start-of-image marker (0xFF fill bytes, then 0xD8) for a
// JPEG, before it tries any other format.
bool is_jpeg(byte_source &input) {
    input.rewind();
    if (input.get8() != 0xFF) return false;
    uint8_t b;
    while ((b = input.get8()) == 0xFF && !input.at_end()) {
    }
    return b == 0xD8;
}

// The size of the result stb_image allocates for a JPEG asked for 4 channels (one byte more than the
// pixels), or 0 for anything else: its decoder allocates the result last, after every component plane,
// so the result can be made ahead and its pages populated while the planes are decoded. (The other
// formats allocate their result early, or hold their compressed data until then.)
uint64_t jpeg_result_bytes(bool jpeg, bool known, int w, int h) {
    return jpeg && known ? uint64_t(w) * uint64_t(h) * 4 + 1 : 0;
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
    bool jpeg = is_jpeg(input);
    // The checks above read the file through their own buffer: stb_image starts again from the start.
    if (fseek(f, 0, SEEK_SET) != 0) return nullptr;
    int iw = 0, ih = 0, ic = 0;
    bool known = stbi_info_from_file(f, &iw, &ih, &ic);
    uint64_t bytes;
    if (!size_allowed(known, iw, ih, &bytes)) return nullptr;
    stb_allocation_cap cap(bytes);
    stb_result_ahead result(jpeg_result_bytes(jpeg, known, iw, ih));
    if (pnm && stbi_is_16_bit_from_file(f)) {
        stbi_us *samples = stbi_load_from_file_16(f, w, h, c, 0);
        return expand_pnm_16bit(samples, *w, *h, *c);
    }
    return stbi_load_from_file(f, w, h, c, 4);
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
    stb_result_ahead result(jpeg_result_bytes(is_jpeg(input), known, iw, ih));
    if (is_binary_pnm(input) && stbi_is_16_bit_from_memory(bytes, len)) {
        stbi_us *samples = stbi_load_16_from_memory(bytes, len, w, h, c, 0);
        return expand_pnm_16bit(samples, *w, *h, *c);
    }
    return stbi_load_from_memory(bytes, len, w, h, c, 4);
}
