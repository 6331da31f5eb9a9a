// stb_image's PNG reader sizes its buffer for the compressed data from a chunk's length field before it
// reads the chunk: a few bytes claiming a 2 GiB chunk would make it allocate that much. Every chunk up
// to the end chunk must lie inside the data.
#include "stb_guards.h"

const char *png_chunks_fault(byte_source &png) {
    png.skip(8); // the signature
    while (png.length() - png.position() >= 8) {
        uint64_t length = png.get32be();
        uint32_t type = png.get32be();
        // Its data and check value must follow in full.
        if (length + 4 > png.length() - png.position()) return "a chunk runs past the end of the data";
        if (type == 0x49454E44) break; // IEND
        png.skip(length + 4);
    }
    return nullptr;
}
