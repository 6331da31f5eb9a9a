// The BMP header, field by field as stb_image 2.27 reads it.
#include "bmp_header.h"

namespace {

int64_t floor_division(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

bmp_header read_bmp_header(byte_source &s) {
    bmp_header bmp;
    s.rewind();
    if (s.get8() != 'B' || s.get8() != 'M') return bmp;
    s.skip(8); // file size, two reserved fields
    bmp.offset = int32_t(s.get32le());
    bmp.header_size = int32_t(s.get32le());
    int64_t hsz = bmp.header_size;
    if (bmp.offset < 0) return bmp;
    if (hsz != 12 && hsz != 40 && hsz != 56 && hsz != 108 && hsz != 124) return bmp;
    if (hsz == 12) {
        bmp.width = s.get16le();
        bmp.height = s.get16le();
    } else {
        bmp.width = s.get32le();
        int64_t height = int32_t(s.get32le());
        bmp.height = uint64_t(height < 0 ? -height : height);
    }
    if (s.get16le() != 1) return bmp; // planes
    bmp.bpp = int(s.get16le());
    if (hsz != 12) {
        // An int to stb_image: a value with the top bit set passes its test of 4 and above.
        int32_t compression = int32_t(s.get32le());
        if (compression == 1 || compression == 2 || compression >= 4) return bmp;
        if (compression == 3 && bmp.bpp != 16 && bmp.bpp != 32) return bmp;
    }
    bmp.readable = true;
    return bmp;
}

int64_t bmp_palette_entry_bytes(const bmp_header &bmp) {
    return bmp.header_size == 12 ? 3 : 4;
}

int64_t bmp_palette_entries(const bmp_header &bmp) {
    return floor_division(bmp.offset - 14 - bmp.header_size, bmp_palette_entry_bytes(bmp));
}

int64_t bmp_stb_palette_entries(const bmp_header &bmp) {
    int64_t space = bmp.offset - 14 - bmp.header_size;
    if (bmp.header_size == 12) return (space - 12) / 3; // C's division, toward zero, as stb_image's
    return floor_division(space, 4);                    // stb_image shifts
}

bool bmp_indexed(const bmp_header &bmp) {
    return bmp.bpp == 1 || bmp.bpp == 4 || bmp.bpp == 8;
}
