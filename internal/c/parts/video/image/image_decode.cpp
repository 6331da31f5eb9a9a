// The decoder chain: stb_image, the PCX decoder, QOI, the ICO/CUR decoder and, for SVG text, the
// vector rasteriser, tried in that order on a file or on bytes in memory.
#include "curico/curico.h"
#include "decoded_pixels.h"
#include "image_internal.h"
#include "libzv/src/filepath.h"
#include "libzv/src/logging/logging.h"
#include "pcx/pcx.h"
#include "png_chunks.h"

#include <qoi.h>
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Debian's stb_image (2.27) reads 16-bit PGM and PPM samples without swapping their big-endian bytes,
// and asked for 4 channels it then converts them as if they were 8-bit: wrong colours. Such files are
// decoded here with their native channels through the 16-bit call, and each sample keeps its high byte
// (the first in the file), as stb_image does for 16-bit PNG.
bool is_pnm_16bit(const uint8_t *head, size_t size) {
    return size >= 2 && head[0] == 'P' && (head[1] == '5' || head[1] == '6');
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

// No pixels for a PNG whose chunks run past its end (stb_image would fail on it anyway, after
// allocating what the chunk claims).
uint8_t *png_refused() {
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Failed to load PNG: a chunk runs past the end of the data");
    return nullptr;
}

uint8_t *stb_load_file(const char *path, int32_t *w, int32_t *h, int32_t *c) {
    uint8_t head[8] = {};
    size_t got = 0;
    bool chunks_fit = true;
    if (FILE *f = fopen(path, "rb")) {
        got = fread(head, 1, sizeof head, f);
        if (is_png(head, got)) chunks_fit = png_file_chunks_fit(f);
        fclose(f);
    }
    if (!chunks_fit) return png_refused();
    if (is_pnm_16bit(head, got) && stbi_is_16_bit(path)) {
        stbi_us *samples = stbi_load_16(path, w, h, c, 0);
        return expand_pnm_16bit(samples, *w, *h, *c);
    }
    return stbi_load(path, w, h, c, 4);
}

uint8_t *stb_load_memory(const uint8_t *data, size_t size, int32_t *w, int32_t *h, int32_t *c) {
    // stb_image takes an int length; longer inputs are not images it could read anyway.
    if (size > size_t(INT32_MAX)) return nullptr;
    int len = int(size);
    if (is_png(data, size) && !png_chunks_fit(data, size)) return png_refused();
    if (is_pnm_16bit(data, size) && stbi_is_16_bit_from_memory(data, len)) {
        stbi_us *samples = stbi_load_16_from_memory(data, len, w, h, c, 0);
        return expand_pnm_16bit(samples, *w, *h, *c);
    }
    return stbi_load_from_memory(data, len, w, h, c, 4);
}

// A QOI header's size, checked before the decoder allocates for it (it accepts up to 400 million
// pixels, so a few header bytes could ask for 1.6 GB). True for data that is not QOI at all: the decoder
// refuses that itself.
bool qoi_size_allowed(const uint8_t *head, size_t size) {
    if (size < 12 || memcmp(head, "qoif", 4) != 0) return true;
    auto be32 = [](const uint8_t *p) {
        return uint64_t(p[0]) << 24 | uint64_t(p[1]) << 16 | p[2] << 8 | p[3];
    };
    return decoded_size_allowed(be32(head + 4), be32(head + 8));
}

uint8_t *qoi_load_file(const char *path, qoi_desc *desc) {
    uint8_t head[12] = {};
    size_t got = 0;
    if (FILE *f = fopen(path, "rb")) {
        got = fread(head, 1, sizeof head, f);
        fclose(f);
    }
    if (!qoi_size_allowed(head, got)) return nullptr;
    return static_cast<uint8_t *>(qoi_read(path, desc, 4));
}

uint8_t *qoi_load_memory(const uint8_t *data, size_t size, qoi_desc *desc) {
    if (size > size_t(INT32_MAX) || !qoi_size_allowed(data, size)) return nullptr;
    return static_cast<uint8_t *>(qoi_decode(data, int(size), desc, 4));
}

uint8_t *qoi_result(void *pixels, const qoi_desc &desc, int32_t *w, int32_t *h, int32_t *c) {
    // The description is filled before validation: it is only trusted with pixels.
    if (!pixels) return nullptr;
    *w = int32_t(desc.width);
    *h = int32_t(desc.height);
    *c = desc.channels;
    return static_cast<uint8_t *>(pixels);
}

// SVG text must contain "<svg"; the copy is zero-terminated for the search.
uint8_t *svg_load(std::string text, int scaler, int32_t *w, int32_t *h, int32_t *c) {
    if (text.find("<svg") == std::string::npos) return nullptr;
    uint8_t *pixels = svg_rasterize(text.c_str(), text.size(), image_scaler_factors[scaler], w, h);
    if (pixels) *c = 4;
    return pixels;
}

bool read_whole_file(const char *path, std::string &out) {
    FILE *f = fopen(path, "rb");
    if (!f) return false;
    bool ok = fseek(f, 0, SEEK_END) == 0;
    long size = ok ? ftell(f) : -1;
    ok = size >= 0 && fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize(size_t(size));
        ok = fread(out.data(), 1, out.size(), f) == out.size();
    }
    fclose(f);
    return ok;
}

// The size checks every result passes, whichever decoder made it; then the scaling step.
decoded_image finish(decoded_image img, int scaler) {
    if (!img.pixels) return img;
    if (img.width <= 0 || img.height <= 0 ||
        !decoded_size_allowed(uint64_t(img.width), uint64_t(img.height))) {
        // A decoder's empty or oversized result cannot become an image.
        if (img.width <= 0 || img.height <= 0)
            LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Image has no pixels (%i x %i)", img.width, img.height);
        free(img.pixels);
        return {};
    }
    if (!img.is_vector) image_scale(img, scaler);
    return img;
}

} // namespace

decoded_image image_decode_from_file(const char *path, int scaler) {
    std::string fixed = filepath_fix_directory(path);
    const char *name = fixed.c_str();
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Loading image from file %s", name);
    decoded_image img;
    int32_t *w = &img.width, *h = &img.height, *c = &img.components;

    img.pixels = stb_load_file(name, w, h, c);
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Image dimensions (stb_image) = (%i, %i)", *w, *h);
    if (!img.pixels) {
        img.pixels = pcx_load_file(name, w, h, c);
        LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Image dimensions (tq_pcx) = (%i, %i)", *w, *h);
    }
    if (!img.pixels) {
        qoi_desc desc{};
        img.pixels = qoi_result(qoi_load_file(name, &desc), desc, w, h, c);
        LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Image dimensions (qoi) = (%i, %i)", *w, *h);
    }
    if (!img.pixels) {
        img.pixels = curico_load_file(name, w, h, c);
        LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Image dimensions (tq_curico) = (%i, %i)", *w, *h);
    }
    if (!img.pixels && filepath_has_extension(fixed, "svg")) {
        std::string text;
        if (read_whole_file(name, text)) img.pixels = svg_load(std::move(text), scaler, w, h, c);
        img.is_vector = img.pixels != nullptr;
        LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Image dimensions (nanosvg) = (%i, %i)", *w, *h);
    }
    if (img.pixels && img.components <= 2)
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Condition (%s) failed", "compOut > 2");
    return finish(img, scaler);
}

decoded_image image_decode_from_memory(const uint8_t *data, size_t size, int scaler) {
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Loading image from memory");
    decoded_image img;
    int32_t *w = &img.width, *h = &img.height, *c = &img.components;

    img.pixels = stb_load_memory(data, size, w, h, c);
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Image dimensions (stb_image) = (%i, %i)", *w, *h);
    if (!img.pixels) {
        img.pixels = pcx_load_memory(data, size, w, h, c);
        LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Image dimensions (tq_pcx) = (%i, %i)", *w, *h);
    }
    if (!img.pixels) {
        qoi_desc desc{};
        img.pixels = qoi_result(qoi_load_memory(data, size, &desc), desc, w, h, c);
        LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Image dimensions (qoi) = (%i, %i)", *w, *h);
    }
    if (!img.pixels) {
        img.pixels = curico_load_memory(data, size, w, h, c);
        LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Image dimensions (tq_curico) = (%i, %i)", *w, *h);
    }
    if (!img.pixels) {
        img.pixels = svg_load(std::string(reinterpret_cast<const char *>(data), size), scaler, w, h, c);
        img.is_vector = img.pixels != nullptr;
        LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Image dimensions (nanosvg) = (%i, %i)", *w, *h);
    }
    if (img.pixels && img.components <= 2)
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Condition (%s) failed", "compOut > 2");
    return finish(img, scaler);
}
