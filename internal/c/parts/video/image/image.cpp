// The image loader's front end: the target format from the mode, the requirement keywords, decoding
// through the chain, the channel order of the runtime, and the new 32-bit image (which takes over the
// decoded buffer) or 8-bit image with an exact, dithered or default palette.
#include "image.h"

#include "early_decode.h"
#include "image_internal.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/src/logging/logging.h"
#include "libzv/src/strings/zvs.h"
#include "libzv/video/images.h"
#include "libzv/video/palettes.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct load_request {
    bool eight_bit = false, hardware = false, adaptive = false, from_memory = false;
    int scaler = 0;
};

// The target from the mode; false after refusing the mode.
bool choose_target(int32_t mode, int32_t passed, load_request &req) {
    if (!(passed & 1)) {
        req.eight_bit = write_page->pixel_bits <= 31;
        LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE,
                  req.eight_bit ? "Defaulting to 8bpp" : "Defaulting to 32bpp");
        return true;
    }
    switch (mode) {
    case 32:
        return true;
    case 256:
        req.eight_bit = true;
        return true;
    case 33:
        req.hardware = true;
        LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "bpp = 0x%X", 32);
        return true;
    case 257:
        req.eight_bit = req.adaptive = true;
        LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "bpp = 0x%X", 256);
        return true;
    default:
        LIBZV_LOG(LOGLEVEL_ERROR, LOGSCOPE_IMAGE, "Invalid bpp (0x%X)", mode);
        error(5);
        return false;
    }
}

void parse_requirements(const zvs *requirements, load_request &req) {
    std::string text(reinterpret_cast<const char *>(requirements->chars), size_t(requirements->length));
    for (char &ch : text) ch = char(toupper(static_cast<unsigned char>(ch)));
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Parsing requirements string: %s", text.c_str());
    if (text.find("HARDWARE") != std::string::npos && !req.eight_bit) {
        req.hardware = true;
        LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Hardware image selected");
    }
    if (text.find("ADAPTIVE") != std::string::npos && req.eight_bit) {
        req.adaptive = true;
        LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Adaptive palette selected");
    }
    if (text.find("MEMORY") != std::string::npos) {
        req.from_memory = true;
        LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Loading image from memory");
    }
    for (int s = 0; s < image_scaler_count; s++) {
        LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Checking for: %s", image_scaler_names[s]);
        if (text.find(image_scaler_names[s]) != std::string::npos) {
            req.scaler = s;
            LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "%s scaler selected", image_scaler_names[s]);
            break;
        }
    }
}

// The new image takes the buffer over: the channel conversion was the only pass over the pixels.
int32_t make_32bit_image(decoded_image &dec) {
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Entering 32bpp path");
    uint32_t i = imgadopt32(dec.pixels, dec.width, dec.height);
    if (!i) {
        free(dec.pixels);
        return -1;
    }
    return -int32_t(i);
}

int32_t make_8bit_image(decoded_image &dec, bool adaptive) {
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Entering 8bpp path");
    int32_t handle = func__newimage(dec.width, dec.height, 256, 1);
    auto *palette = static_cast<uint32_t *>(calloc(256, sizeof(uint32_t)));
    uint8_t *indices = nullptr;
    if (handle < -1 && palette) {
        const uint32_t *px = reinterpret_cast<const uint32_t *>(dec.pixels);
        indices = image_extract_8bpp(px, dec.width, dec.height, palette);
        if (!indices) indices = image_convert_8bpp(px, dec.width, dec.height, palette);
    }
    free(dec.pixels);
    if (!indices) {
        free(palette);
        if (handle < -1) imgrelease(uint32_t(-handle));
        return -1;
    }
    img_struct *im = &img[uint32_t(-handle)];
    if (!adaptive) image_remap_palette(indices, dec.width, dec.height, palette);
    memcpy(im->pixels, indices, size_t(dec.width) * size_t(dec.height));
    memcpy(im->palette, adaptive ? palette : palette_256, 256 * sizeof(uint32_t));
    free(indices);
    free(palette);
    return handle;
}

} // namespace

int32_t func__loadimage(zvs *name, int32_t mode, zvs *requirements, int32_t passed) {
    if (error_pending() || !name || name->length == 0) return -1;
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "bpp = %i, passed = 0x%X", mode, passed);
    load_request req;
    if (!choose_target(mode, passed, req)) return -1;
    if ((passed & 2) && requirements && requirements->length) parse_requirements(requirements, req);

    decoded_image dec;
    bool converted = false;
    if (req.from_memory) {
        early_decode_drop();
        dec = image_decode_from_memory(name->chars, size_t(name->length), req.scaler);
    } else {
        std::string path(reinterpret_cast<const char *>(name->chars), size_t(name->length));
        // The load an early decode was started for finds its pixels ready; any other drops them.
        bool plain = !req.eight_bit && !req.hardware && req.scaler == 0;
        converted = plain && early_decode_take(path, &dec);
        if (!converted) {
            early_decode_drop();
            dec = image_decode_from_file(path.c_str(), req.scaler);
        }
    }
    if (!dec.pixels) return -1;
    if (!converted) image_convert_channels(dec.pixels, dec.width, dec.height);

    int32_t handle = req.eight_bit ? make_8bit_image(dec, req.adaptive) : make_32bit_image(dec);
    if (handle == -1) return -1;
    if (req.hardware) {
        LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Making hardware image");
        int32_t hardware = func__copyimage(handle, 33, 1);
        // The software image goes in any case (directly, so a failed copy cannot leave it behind).
        imgrelease(uint32_t(-handle));
        // No memory for the copy (-1), or an error already pending (0): the load fails.
        if (hardware == -1 || hardware == 0) return -1;
        handle = hardware;
    }
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_IMAGE, "Returning handle value = %i", handle);
    return handle;
}
