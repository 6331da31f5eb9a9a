// stb_image decodes a GIF file's first image only, into a canvas of the screen size the header declares,
// and it allocates that canvas before it reads a block: about 9 bytes a pixel (the result, the
// background and a history byte), written through at once. Ten bytes can declare 65535 x 65535.
//
// The blocks are walked here as stb_image walks them, without decoding: the header, the global colour
// table, the extensions and their sub-blocks, the first image descriptor, its local colour table and its
// data sub-blocks. Refused are:
// - files in which stb_image finds no first image to decode (the end of the file or the trailer first,
//   a block of unknown type, an image outside the canvas or without a colour table, a code size beyond
//   12 bits): it would fail, after allocating the canvas;
// - a first image with more pixels than its data can give. An LZW code stands for at most 4096 pixels
//   (each table entry is one pixel longer than an entry before it, and codes reach 4096 entries at
//   most), and a code is at least the minimum code size + 1 bits long;
// - a canvas larger than those pixels and than canvas_allowance. Outside its first image the canvas
//   holds the background colour, which costs the file nothing: a header could otherwise ask for
//   gigabytes with a one-pixel image. A canvas that the first image's data could cover is one the file
//   could fill with its own pixels; a canvas up to the allowance (38 MB for stb_image) is let through
//   whatever its first image, as real files with a small first image on a larger screen are.
#include "stb_guards.h"

#include <algorithm>

namespace {

constexpr uint64_t canvas_allowance = uint64_t(1) << 22; // 2048 x 2048
constexpr uint64_t pixels_per_code = 4096;

// 3 bytes for each of the 2, 4, ... 256 entries a table's flags byte declares.
uint64_t colour_table_bytes(uint8_t flags) {
    return flags & 0x80 ? 3 * (uint64_t(2) << (flags & 7)) : 0;
}

// Sub-blocks up to the empty one, as stb_image skips them; the end of the data ends them as well.
void skip_sub_blocks(byte_source &s) {
    for (uint8_t length; (length = s.get8()) != 0;) s.skip(length);
}

// An extension after its 0x21, as stb_image reads it: a graphic control extension of the usual length 4
// has its sub-blocks skipped after its fields; of another length, only those bytes are skipped and the
// next byte is read as the next block's type.
void skip_extension(byte_source &s) {
    if (s.get8() == 0xF9) {
        uint8_t length = s.get8();
        s.skip(length);
        if (length != 4) return;
    }
    skip_sub_blocks(s);
}

// The most pixels the data sub-blocks of an image can give, codes being at least code_bits long. The
// bytes that a sub-block declares but the file does not hold are read as zeros, which give a code 0,
// a single pixel, every code_bits bits.
uint64_t image_pixels_most(byte_source &s, uint64_t code_bits) {
    uint64_t held = 0, missing = 0;
    for (uint8_t length; !s.at_end() && (length = s.get8()) != 0;) {
        uint64_t left = s.length() - s.position();
        held += std::min<uint64_t>(length, left);
        if (length > left) missing = length - left;
        s.skip(length);
    }
    held = std::min(held, uint64_t(1) << 32); // 4 GiB of data could cover any canvas
    return pixels_per_code * ((held * 8 + code_bits - 1) / code_bits) +
           (missing * 8 + code_bits - 1) / code_bits;
}

} // namespace

const char *gif_blocks_fault(byte_source &gif) {
    gif.skip(6); // "GIF87a" or "GIF89a"
    uint64_t canvas_width = gif.get16le(), canvas_height = gif.get16le();
    uint8_t flags = gif.get8();
    gif.skip(2 + colour_table_bytes(flags)); // background index, aspect ratio, global colour table
    for (;;) {
        if (gif.at_end()) return "the file ends before its first image";
        uint8_t block = gif.get8();
        if (block == 0x21) {
            skip_extension(gif);
        } else if (block == 0x3B) {
            return "the file ends before its first image";
        } else if (block != 0x2C) {
            return "a block of unknown type comes before the first image";
        } else {
            break;
        }
    }

    uint64_t x = gif.get16le(), y = gif.get16le(), width = gif.get16le(), height = gif.get16le();
    if (x + width > canvas_width || y + height > canvas_height)
        return "the first image lies outside the canvas";
    uint8_t image_flags = gif.get8();
    if (!(image_flags & 0x80) && !(flags & 0x80)) return "the first image has no colour table";
    gif.skip(colour_table_bytes(image_flags));
    uint8_t code_size = gif.get8();
    if (code_size > 12) return "the first image's code size is larger than 12 bits";

    uint64_t pixels_most = image_pixels_most(gif, code_size + 1);
    if (width * height > pixels_most) return "the first image declares more pixels than its data can hold";
    if (canvas_width * canvas_height > std::max(pixels_most, canvas_allowance))
        return "the canvas is larger than the first image's data can cover";
    return nullptr;
}
