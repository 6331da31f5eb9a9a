// The shared shape of the decoders' entry points: one decode object per call whose thrown errors are
// caught and logged, and files read whole into memory for decoders that work on memory.
#pragma once

#include "libzv/src/logging/logging.h"

#include <cstddef>
#include <cstdint>
#include <exception>

// A decoder over memory: bytes, their count, and width, height and component out-arguments.
using memory_decoder = uint8_t *(*)(const void *data, size_t size, int32_t *x, int32_t *y,
                                    int32_t *components);

// Runs Image::LoadFromMemory on a fresh Image. An error thrown inside is logged as WARN "Failed to load
// NAME: TEXT" and gives null; otherwise *components (when given) becomes 4 and the pixels, or null
// for a refusal, are returned.
template <class Image>
uint8_t *decode_memory(const char *name, const void *data, size_t size, int32_t *x, int32_t *y,
                       int32_t *components) {
    uint8_t *pixels = nullptr;
    try {
        Image image;
        image.LoadFromMemory(data, size, &pixels, x, y);
    } catch (const std::exception &e) {
        // Nothing to free: a decoder hands its pixels over only once they are complete.
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Failed to load %s: %s", name, e.what());
        return nullptr;
    }
    if (components) *components = 4;
    return pixels;
}

// Whether a decoder was given bytes to work on and somewhere to put the size; when not, logs WARN
// "Invalid parameters: in_data=..., in_dataSize=..., out_x=..., out_y=...".
bool decode_arguments_valid(const void *data, size_t size, const int32_t *x, const int32_t *y);

// Reads the file at path into memory and returns what decode makes of it. Each failure logs WARN and
// returns null: "Invalid parameters" (a null or empty path or a null out-argument), "Failed to open
// PATH", "Failed to seek PATH", "Failed to get length of PATH", "Failed to read PATH".
uint8_t *decode_file(const char *path, int32_t *x, int32_t *y, int32_t *components, memory_decoder decode);
