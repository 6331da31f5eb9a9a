// Checks the loader makes before stb_image sees a file's bytes, for inputs that stb_image 2.27 would
// mishandle: PNG chunks longer than the data (it would allocate what they claim), JPEG Huffman tables
// with more codes than its tables hold (it would write past them), Radiance HDR scanlines that end
// inside a run or hold a zero-length run (it would loop forever at the end of the file), and netpbm
// header numbers beyond the int range (its parser would overflow), BMP headers that leave no room for
// a palette.
//
// And headers that declare more pixels than the file's bytes could hold under the format's densest
// encoding: stb_image allocates (and often fills) the whole image from the header before it reads the
// data, so a few bytes could ask for gigabytes. Such files are refused before it allocates anything, as
// are files it would refuse itself, but only after allocating their image.
#pragma once

#include "byte_source.h"

// Why a file must not reach stb_image: the format's name and what is wrong with the bytes.
struct stb_refusal {
    const char *format = nullptr; // null: the bytes may go to stb_image
    const char *reason = nullptr;
    explicit operator bool() const { return format != nullptr; }
};

// Reads the input from its start as stb_image would pick its decoder, and checks what that decoder
// would mishandle. Formats without a check are allowed as they are. The source is left anywhere.
stb_refusal stb_input_refusal(byte_source &input);

// The single checks, each from the start of its format's data.
const char *png_chunks_fault(byte_source &input);
const char *gif_blocks_fault(byte_source &input);
const char *pic_packets_fault(byte_source &input);
const char *jpeg_segments_fault(byte_source &input);
const char *pnm_header_fault(byte_source &input);
const char *bmp_layout_fault(byte_source &input);
const char *hdr_scanlines_fault(byte_source &input);
// Null as well for data that stb_image would not take for a TGA file.
const char *tga_pixels_fault(byte_source &input);

// The reason the size checks give.
constexpr const char *more_pixels_than_data = "the header declares more pixels than the data can hold";
