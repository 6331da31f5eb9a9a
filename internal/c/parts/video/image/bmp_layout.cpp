// What a BMP's header promises must fit its file. stb_image allocates a BMP's result before it reads a
// pixel, and past the end of the data every read gives 0, so a few header bytes could claim a gigabyte
// of black. The densest pixels stb_image reads are 1 bit each: the bytes from the pixel offset on must
// hold at least an eighth of a byte for each pixel declared (a file cut short late still loads, the
// rest of it black, as before). An indexed file needs room for at least one palette entry.
#include "bmp_header.h"
#include "stb_guards.h"

const char *bmp_layout_fault(byte_source &input) {
    bmp_header bmp = read_bmp_header(input);
    if (!bmp.readable) return nullptr; // stb_image refuses it before it allocates
    if (bmp_indexed(bmp) && bmp_palette_entries(bmp) <= 0)
        return "the pixel offset leaves no room for a palette";
    uint64_t offset = uint64_t(bmp.offset);
    uint64_t bytes = input.length() > offset ? input.length() - offset : 0;
    if (bmp.width * bmp.height > bytes * 8) return more_pixels_than_data;
    return nullptr;
}
