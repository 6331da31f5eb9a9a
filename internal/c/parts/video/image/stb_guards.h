// Checks the loader makes before stb_image sees a file's bytes, for inputs that stb_image 2.27 would
// mishandle: PNG chunks longer than the data (it would allocate what they claim), JPEG Huffman tables
// with more codes than its tables hold (it would write past them), Radiance HDR scanlines that end
// inside a run or hold a zero-length run (it would loop forever at the end of the file), and netpbm
// header numbers beyond the int range (its parser would overflow), BMP headers that declare more pixels
// than the file could hold (it would allocate them all and read zeros) or no room for a palette.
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
const char *jpeg_segments_fault(byte_source &input);
const char *hdr_scanlines_fault(byte_source &input);
const char *pnm_header_fault(byte_source &input);
const char *bmp_layout_fault(byte_source &input);
