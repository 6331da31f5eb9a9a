// stb_image allocates a TGA file's pixels from its header's size, then reads one pixel value after
// another: past the end of the file every value is 0, so 19 bytes can become an image of a gigabyte of
// zeros. The densest encoding TGA has is a run-length packet: a byte and one value for up to 128 pixels.
// A header declaring more pixels than the data after it could give in such packets is refused, raw or
// run-length, so a raw file cut short still loads as before. So are colour maps that stb_image refuses
// after allocating the pixels: empty ones, and ones that end past the end of the file (which leaves
// no pixel data either).
//
// stb_image tries TGA last and its test is loose (a few header fields in range); the test is mirrored
// here field by field, so the check sees exactly the files that reach its TGA reader.
#include "stb_guards.h"

#include <algorithm>
#include <initializer_list>

namespace {

bool any_of(uint32_t value, std::initializer_list<uint32_t> allowed) {
    for (uint32_t a : allowed)
        if (value == a) return true;
    return false;
}

} // namespace

const char *tga_pixels_fault(byte_source &tga) {
    uint64_t id_length = tga.get8();
    uint8_t map_type = tga.get8(), image_type = tga.get8();
    uint64_t map_first = tga.get16le(), map_length = tga.get16le();
    uint8_t map_bits = tga.get8();
    tga.skip(4); // origin
    uint64_t width = tga.get16le(), height = tga.get16le();
    uint8_t bits = tga.get8();

    // stbi__tga_test.
    if (map_type > 1) return nullptr;
    if (map_type == 1
            ? !any_of(image_type, {1, 9}) || !any_of(map_bits, {8, 15, 16, 24, 32}) || !any_of(bits, {8, 16})
            : !any_of(image_type, {2, 3, 10, 11}))
        return nullptr;
    if (width < 1 || height < 1 || !any_of(bits, {8, 15, 16, 24, 32})) return nullptr;

    // The bytes of one pixel value as stb_image reads it: a colour map index, 15 or 16-bit colour in two
    // bytes (or grey and alpha), or a byte per component.
    uint64_t value_bytes = (bits + 7) / 8;
    uint64_t data = 18 + id_length;
    if (map_type == 1) {
        if (map_length == 0) return "the colour map is empty";
        // stb_image skips as many bytes as the index of the first entry, then reads the entries.
        data += map_first + map_length * ((map_bits + 7) / 8);
        if (data > tga.length()) return "the colour map ends past the end of the file";
    }
    uint64_t held = tga.length() - std::min(data, tga.length());
    uint64_t packets = (held + value_bytes) / (value_bytes + 1); // the last one may be cut short
    return (width * height + 127) / 128 > packets ? more_pixels_than_data : nullptr;
}
