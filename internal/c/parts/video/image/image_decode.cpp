// The decoder chain: stb_image, the PCX decoder, QOI, the ICO/CUR decoder and, for SVG text, the
// vector rasteriser, tried in that order on a file or on bytes in memory.
#include "curico/curico.h"
#include "decoded_pixels.h"
#include "image_internal.h"
#include "libzv/src/logging/logging.h"
#include "libzv/src/process/filepath.h"
#include "pcx/pcx.h"
#include "stb_decode.h"

#include <qoi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A QOI header's size, checked before the decoder allocates for it (it accepts up to 400 million
// pixels, so a few header bytes could ask for 1.6 GB, and it repeats the last pixel where the data
// ends). Its densest chunk is a run of 62 pixels in a byte: the bytes after the 14-byte header must
// hold that many. True for data that is not QOI at all: the decoder refuses that itself.
bool qoi_size_allowed(const uint8_t *head, size_t got, uint64_t size) {
    if (got < 12 || memcmp(head, "qoif", 4) != 0) return true;
    auto be32 = [](const uint8_t *p) {
        return uint64_t(p[0]) << 24 | uint64_t(p[1]) << 16 | p[2] << 8 | p[3];
    };
    uint64_t width = be32(head + 4), height = be32(head + 8);
    if (!decoded_size_allowed(width, height)) return false;
    if (width * height <= 62 * (size - std::min<uint64_t>(size, 14))) return true;
    LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE,
              "Failed to load QOI: the header declares more pixels than the data can hold");
    return false;
}

uint8_t *qoi_load_file(const char *path, qoi_desc *desc) {
    uint8_t head[12] = {};
    size_t got = 0;
    uint64_t size = 0;
    if (FILE *f = fopen(path, "rb")) {
        got = fread(head, 1, sizeof head, f);
        if (fseeko(f, 0, SEEK_END) == 0) size = uint64_t(std::max<off_t>(ftello(f), 0));
        fclose(f);
    }
    if (!qoi_size_allowed(head, got, size)) return nullptr;
    return static_cast<uint8_t *>(qoi_read(path, desc, 4));
}

uint8_t *qoi_load_memory(const uint8_t *data, size_t size, qoi_desc *desc) {
    if (size > size_t(INT32_MAX) || !qoi_size_allowed(data, size, size)) return nullptr;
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

    img.pixels = stb_decode_file(name, w, h, c);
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

    img.pixels = stb_decode_memory(data, size, w, h, c);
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
