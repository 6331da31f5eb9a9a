// stb_image reads a Radiance file's run-length-encoded scanlines without ever refusing a run of length
// zero: in a file that ends inside a scanline every further read gives 0, a zero-length literal run,
// and the loop never ends. The header is read here as stb_image reads it, then every encoded scanline
// is walked: each run must hold at least one pixel and lie inside the file. Flat pixels must be in the
// file too: stb_image reads each into a buffer on its stack and keeps whatever it held for those
// missing.
//
// stb_image allocates the whole image, 16 bytes a pixel, before it reads a scanline: a scanline it then
// refuses (of another width than the image's, or with a run past its end) is refused here first, so
// that a file is either read to its last pixel or refused before anything is allocated.
#include "stb_guards.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// One header line as stb_image reads it: up to 1023 characters, the rest of a longer line dropped.
std::string header_line(byte_source &s) {
    std::string line;
    uint8_t c = s.get8();
    while (!s.at_end() && c != '\n') {
        line += char(c);
        if (line.size() == 1023) {
            while (!s.at_end() && s.get8() != '\n') {
            }
            break;
        }
        c = s.get8();
    }
    return line;
}

// The four channel runs of one scanline of width pixels, after its four-byte start.
const char *scanline_fault(byte_source &s, int width) {
    for (int channel = 0; channel < 4; channel++) {
        for (int left = width; left > 0;) {
            if (s.at_end()) return "a scanline ends past the end of the file";
            int count = s.get8();
            bool run = count > 128;
            if (run) count -= 128;
            if (count == 0) return "a scanline holds a zero-length run";
            if (count > left) return "a run goes past the end of its scanline";
            if (!s.skip(run ? 1 : uint64_t(count))) return "a scanline ends past the end of the file";
            left -= count;
        }
    }
    return nullptr;
}

// Flat pixels from here on: four bytes each.
const char *flat_pixels_fault(byte_source &s, uint64_t pixels) {
    return s.length() - s.position() < pixels * 4 ? "the pixels end past the end of the file" : nullptr;
}

} // namespace

const char *hdr_scanlines_fault(byte_source &hdr) {
    // Lines are compared as C strings: a zero byte ends one, as it does for stb_image.
    header_line(hdr); // the signature line
    bool rle_format = false;
    for (std::string line; (line = header_line(hdr)).c_str()[0] != 0;)
        rle_format |= strcmp(line.c_str(), "FORMAT=32-bit_rle_rgbe") == 0;
    if (!rle_format) return nullptr;

    // "-Y height +X width", read with strtol as stb_image does.
    std::string size = header_line(hdr);
    if (strncmp(size.c_str(), "-Y ", 3) != 0) return nullptr;
    char *at = &size[3];
    int height = int(strtol(at, &at, 10));
    while (*at == ' ') ++at;
    if (strncmp(at, "+X ", 3) != 0) return nullptr;
    int width = int(strtol(at + 3, nullptr, 10));
    if (width <= 0 || height <= 0) return nullptr; // stb_image refuses the size or reads nothing
    uint64_t pixels = uint64_t(width) * uint64_t(height);
    if (width < 8 || width >= 32768) return flat_pixels_fault(hdr, pixels);

    for (int y = 0; y < height; y++) {
        uint8_t start[4];
        start[0] = hdr.get8();
        start[1] = hdr.get8();
        start[2] = hdr.get8();
        start[3] = hdr.get8();
        // Not an encoded scanline: stb_image takes these four bytes as the first pixel and reads the
        // whole image again from there as flat pixels.
        if (start[0] != 2 || start[1] != 2 || (start[2] & 0x80)) return flat_pixels_fault(hdr, pixels - 1);
        if ((start[2] << 8 | start[3]) != width) return "a scanline's width is not the image's";
        if (const char *fault = scanline_fault(hdr, width)) return fault;
    }
    return nullptr;
}
