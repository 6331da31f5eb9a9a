// Checking that a PNG's chunks lie inside its data before stb_image allocates for them.
#include "png_chunks.h"

#include <cstring>

namespace {

constexpr uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint64_t chunk_length(const uint8_t *p) {
    return uint64_t(p[0]) << 24 | uint64_t(p[1]) << 16 | uint64_t(p[2]) << 8 | p[3];
}

} // namespace

bool is_png(const uint8_t *data, size_t size) {
    return size >= 8 && memcmp(data, png_signature, 8) == 0;
}

bool png_chunks_fit(const uint8_t *png, size_t size) {
    size_t at = 8; // the signature
    while (size >= at + 8) {
        uint64_t length = chunk_length(png + at);
        if (length + 12 > size - at) return false; // length, type, data and check value
        if (memcmp(png + at + 4, "IEND", 4) == 0) break;
        at += size_t(length) + 12;
    }
    return true;
}

bool png_file_chunks_fit(FILE *f) {
    if (fseek(f, 0, SEEK_END) != 0) return false;
    long end = ftell(f);
    if (end < 0 || fseek(f, 8, SEEK_SET) != 0) return false;
    uint64_t size = uint64_t(end), at = 8;
    uint8_t head[8];
    while (size >= at + 8 && fread(head, 1, 8, f) == 8) {
        uint64_t length = chunk_length(head);
        if (length + 12 > size - at) return false;
        if (memcmp(head + 4, "IEND", 4) == 0) break;
        at += length + 12;
        if (fseek(f, long(at), SEEK_SET) != 0) return false;
    }
    return true;
}
