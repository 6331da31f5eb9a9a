// Photoshop's merged image: a 26-byte header, three sections to skip, then the channels one after
// another, each either raw or PackBits-compressed (a count of rows' byte counts first, which is not
// needed to decode). Only the first four channels are kept; missing ones are black, or opaque alpha.
//
// Samples past the end of the data read as zeros, raw or compressed, so the header alone could ask for
// gigabytes. PackBits is the densest encoding a channel has: two bytes for a run of 128. A file whose
// data could not hold the samples read that way is refused before anything is allocated, so a raw file
// cut short still loads as before; a document without channels is measured as if it had one.
#include "psd.h"

#include "libzv/src/logging/logging.h"
#include "parts/video/image/decoded_pixels.h"

#include <algorithm>

namespace {

constexpr uint32_t psd_signature = 0x38425053; // "8BPS"
constexpr uint32_t stb_max_side = 1u << 24;    // what stb_image would accept

uint8_t *refused(const char *why) {
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Failed to load PSD: %s", why);
    return nullptr;
}

// Whether `held` bytes could give `bytes` bytes of PackBits data (a run's last byte may be missing: it
// reads as 0).
bool packbits_can_hold(uint64_t held, uint64_t bytes) {
    return (bytes + 127) / 128 <= (held + 1) / 2;
}

// Decodes `bytes` bytes of PackBits data, handing each to put(index, byte). Runs may cross rows, as
// stb_image allows. False for a run longer than what is left.
template <class Put> bool unpack_bits(byte_source &s, uint64_t bytes, Put put) {
    for (uint64_t done = 0; done < bytes;) {
        unsigned len = s.get8();
        if (len == 128) continue; // no operation
        uint64_t left = bytes - done;
        if (len < 128) {
            if (len + 1 > left) return false;
            for (unsigned i = 0; i <= len; i++) put(done++, s.get8());
        } else {
            len = 257 - len;
            if (len > left) return false;
            uint8_t value = s.get8();
            for (unsigned i = 0; i < len; i++) put(done++, value);
        }
    }
    return true;
}

// Undoes the blend with white that Photoshop stores semi-transparent pixels with, in stb_image's
// arithmetic, keeping the result a byte: colours darker than the matte allows become 0.
void remove_white_matte(uint8_t *p, size_t pixels) {
    for (size_t i = 0; i < pixels; i++, p += 4) {
        if (p[3] == 0 || p[3] == 255) continue;
        float a = p[3] / 255.0f;
        float ra = 1.0f / a;
        float inv_a = 255.0f * (1 - ra);
        for (int c = 0; c < 3; c++) {
            float v = p[c] * ra + inv_a;
            p[c] = v <= 0 ? 0 : v >= 255 ? 255 : uint8_t(v);
        }
    }
}

} // namespace

bool is_psd(byte_source &input) {
    input.rewind();
    return input.get32be() == psd_signature;
}

uint8_t *psd_load(byte_source &s, int32_t *width, int32_t *height, int32_t *components) {
    s.rewind();
    if (s.get32be() != psd_signature) return refused("not a PSD file");
    if (s.get16be() != 1) return refused("unsupported version");
    s.skip(6); // reserved
    uint32_t channels = s.get16be();
    if (channels > 16) return refused("unsupported number of channels");
    uint32_t h = s.get32be(), w = s.get32be();
    if (h > stb_max_side || w > stb_max_side) return refused("very large image");
    uint32_t depth = s.get16be();
    if (depth != 8 && depth != 16) return refused("bit depth is not 8 or 16");
    if (s.get16be() != 3) return refused("not in RGB colour mode");
    for (int section = 0; section < 3; section++) s.skip(s.get32be()); // mode data, resources, layers
    uint32_t compression = s.get16be();
    if (compression > 1) return refused("unknown compression");
    uint64_t sample_bytes = uint64_t(std::clamp<uint32_t>(channels, 1, 4)) * w * h * (depth / 8);
    if (!packbits_can_hold(s.length() - s.position(), sample_bytes)) {
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE,
                  "Failed to load PSD: the header declares more pixels than the data can hold");
        return nullptr;
    }

    decoded_pixels out = allocate_decoded_pixels(w, h);
    if (!out) return nullptr;
    uint8_t *pixels = out.get();
    size_t count = size_t(w) * h;
    size_t sample = depth / 8;
    if (compression) s.skip(uint64_t(h) * channels * 2); // the rows' byte counts
    for (uint32_t channel = 0; channel < 4; channel++) {
        uint8_t *p = pixels + channel;
        if (channel >= channels) {
            for (size_t i = 0; i < count; i++) p[i * 4] = channel == 3 ? 255 : 0;
        } else if (compression) {
            // A 16-bit sample keeps its first (high) byte.
            bool ok = sample == 1 ? unpack_bits(s, count, [p](uint64_t at, uint8_t b) { p[at * 4] = b; })
                                  : unpack_bits(s, count * 2, [p](uint64_t at, uint8_t b) {
                                        if (!(at & 1)) p[at / 2 * 4] = b;
                                    });
            if (!ok) return refused("bad compressed data");
        } else {
            for (size_t i = 0; i < count; i++) {
                p[i * 4] = s.get8();
                if (sample == 2) s.get8();
            }
        }
    }
    if (channels >= 4) remove_white_matte(pixels, count);
    *width = int32_t(w);
    *height = int32_t(h);
    *components = 4;
    return out.release();
}
