// A BMP file's header as stb_image 2.27 reads it, for the loader's BMP check and for completing a
// short palette before stb_image decodes the file.
#pragma once

#include "byte_source.h"

#include <cstdint>

struct bmp_header {
    bool readable = false; // a header stb_image would go on to decode
    int64_t offset = 0;    // where the pixels start
    int64_t header_size = 0;
    uint64_t width = 0, height = 0; // height without its sign (a top-down file's is negative)
    int bpp = 0;
};

// Reads the header from the input's start, refusing what stb_image refuses before it allocates: another
// signature, a header size it does not know, planes other than 1, a negative offset, RLE and other
// compressions, bit fields with other than 16 or 32 bits a pixel. The source is left anywhere.
bmp_header read_bmp_header(byte_source &input);

// The bytes of a palette entry: 3 after an OS/2 header, 4 after the others.
int64_t bmp_palette_entry_bytes(const bmp_header &bmp);
// The palette entries that fit between the header and the pixels (negative when the pixels start inside
// the header).
int64_t bmp_palette_entries(const bmp_header &bmp);
// The entries stb_image reads: those that fit, but four fewer after an OS/2 header, which it counts as
// 24 bytes long instead of 12.
int64_t bmp_stb_palette_entries(const bmp_header &bmp);
// Whether stb_image reads the pixels as indices into the palette: 1, 4 and 8 bits a pixel.
bool bmp_indexed(const bmp_header &bmp);
