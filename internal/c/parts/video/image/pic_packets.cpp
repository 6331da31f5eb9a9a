// stb_image allocates a Softimage PIC file's pixels and fills them with 0xFF before it reads the packet
// list that says how each scanline's channels are stored. A list it then refuses (cut short, more than
// ten packets, channels of other than 8 bits, an unknown encoding) has cost that buffer, and so has
// data that ends before the last scanline: it refuses those at the end of the data. A list whose packets
// hold no channel reads nothing at all, so 109 bytes would become gigabytes of white.
//
// The least a scanline of a packet can take, a value being a byte for each channel the packet holds:
// uncompressed, a value a pixel; pure run-length, a count and a value for up to 255 pixels; mixed
// run-length, a count and a value for up to 128 pixels, or a count of three bytes and a value for the
// whole row. A file whose data is shorter than its scanlines need that way is refused.
#include "stb_guards.h"

#include <algorithm>
#include <cstring>

namespace {

uint64_t channel_count(uint8_t channels) {
    uint64_t n = 0;
    for (uint8_t bit = 0x80; bit >= 0x10; bit >>= 1) n += (channels & bit) != 0;
    return n;
}

uint64_t least_row_bytes(uint8_t encoding, uint64_t width, uint64_t value) {
    if (encoding == 0) return width * value;
    if (encoding == 1) return (width + 254) / 255 * (1 + value);
    return std::min(3 + value, (width + 127) / 128 * (1 + value));
}

} // namespace

const char *pic_packets_fault(byte_source &pic) {
    uint8_t tag[4];
    pic.skip(88); // the signature, version and comment
    pic.read(tag, sizeof tag);
    if (memcmp(tag, "PICT", 4) != 0) return nullptr; // not a PIC file to stb_image
    uint64_t width = pic.get16be(), height = pic.get16be();
    if (pic.at_end()) return nullptr; // stb_image refuses the header before allocating
    pic.skip(8);                      // aspect ratio, fields, padding

    uint64_t row_bytes = 0;
    for (int packets = 0, chained = 1; chained; packets++) {
        if (packets == 10) return "the packet list holds more than 10 packets";
        chained = pic.get8();
        uint8_t bits = pic.get8(), encoding = pic.get8(), channels = pic.get8();
        if (pic.at_end()) return "the packet list ends at the end of the file";
        if (bits != 8) return "a packet's channels are not of 8 bits";
        if (encoding > 2) return "a packet's encoding is unknown";
        row_bytes += least_row_bytes(encoding, width, channel_count(channels));
    }
    if (width == 0 || height == 0) return nullptr;
    if (row_bytes == 0) return "no packet holds a channel";
    // A run's three-byte count is read as zeros past the end: the last one may miss two bytes.
    return height * row_bytes > pic.length() - pic.position() + 2 ? more_pixels_than_data : nullptr;
}
