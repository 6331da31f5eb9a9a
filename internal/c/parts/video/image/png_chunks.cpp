// stb_image's PNG reader sizes its buffer for the compressed data from a chunk's length field before it
// reads the chunk: a few bytes claiming a 2 GiB chunk would make it allocate that much. Every chunk up
// to the end chunk must lie inside the data.
//
// At the end chunk it allocates the inflated data at the size the header declares, before inflating
// (the loader populates the pages of such a buffer ahead, on other threads), and refuses the file when
// the data inflates to less. Deflate's densest code is two bits for a copy of 258 bytes, 1032 bytes a
// byte: data chunks that could not inflate to the image the header declares are refused first.
#include "stb_guards.h"

namespace {

constexpr uint32_t IHDR = 0x49484452, IDAT = 0x49444154, IEND = 0x49454E44;
constexpr uint64_t inflated_per_byte = 1032;

struct png_header {
    uint64_t width = 0, height = 0;
    uint8_t depth = 0, color = 0, interlace = 0;
};

// What stb_image needs the data to inflate to: each row's filter byte and samples, pass by pass for an
// interlaced image. 0 for a header it refuses before it inflates anything.
uint64_t inflated_bytes_needed(const png_header &h) {
    bool depth_known = h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8 || h.depth == 16;
    bool color_known =
        h.color == 0 || h.color == 2 || h.color == 4 || h.color == 6 || (h.color == 3 && h.depth != 16);
    if (!depth_known || !color_known || h.interlace > 1 || h.width == 0 || h.height == 0) return 0;
    uint64_t components = h.color == 3 ? 1 : (h.color & 2 ? 3 : 1) + (h.color & 4 ? 1 : 0);
    // stb_image's own limit, which also keeps these products far inside 64 bits.
    if ((uint64_t(1) << 30) / h.width / (h.color == 3 ? 4 : components) < h.height) return 0;
    auto rows = [&](uint64_t width, uint64_t height) {
        return ((components * width * h.depth + 7) / 8 + 1) * height;
    };
    if (!h.interlace) return rows(h.width, h.height);
    static const uint64_t x_origin[] = {0, 4, 0, 2, 0, 1, 0}, y_origin[] = {0, 0, 4, 0, 2, 0, 1};
    static const uint64_t x_step[] = {8, 8, 4, 4, 2, 2, 1}, y_step[] = {8, 8, 8, 4, 4, 2, 2};
    uint64_t bytes = 0;
    for (int pass = 0; pass < 7; pass++) {
        uint64_t width = (h.width + x_step[pass] - 1 - x_origin[pass]) / x_step[pass];
        uint64_t height = (h.height + y_step[pass] - 1 - y_origin[pass]) / y_step[pass];
        if (width && height) bytes += rows(width, height);
    }
    return bytes;
}

} // namespace

const char *png_chunks_fault(byte_source &png) {
    png.skip(8); // the signature
    png_header header;
    uint64_t data = 0;
    while (png.length() - png.position() >= 8) {
        uint64_t length = png.get32be();
        uint32_t type = png.get32be();
        // Its data and check value must follow in full.
        if (length + 4 > png.length() - png.position()) return "a chunk runs past the end of the data";
        if (type == IEND)
            return inflated_bytes_needed(header) > inflated_per_byte * data ? more_pixels_than_data : nullptr;
        if (type == IDAT) data += length;
        if (type == IHDR && length == 13 && header.width == 0) {
            header.width = png.get32be(), header.height = png.get32be();
            header.depth = png.get8(), header.color = png.get8();
            png.skip(2); // compression and filter methods
            header.interlace = png.get8();
            length = 0;
        }
        png.skip(length + 4);
    }
    return nullptr;
}
