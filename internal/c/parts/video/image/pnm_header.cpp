// stb_image reads a binary netpbm header's width, height and maximum value digit by digit into an int,
// which overflows for a number of more than ten digits. The header is read here the same way, with the
// overflow check its reader lacks.
//
// It then allocates the samples the header declares and copies them from the file without looking at
// whether they were all there, so a 19-byte header can become a gigabyte of zeros. The densest binary
// netpbm file is a PGM of 8-bit samples, a byte a pixel: the file must hold at least that after its
// header. A file cut short later loads as before (from a file, its missing samples 0).
#include "parts/video/image/decoded_pixels.h"
#include "stb_guards.h"

#include <climits>

namespace {

bool is_space(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Blanks and comment lines, as stb_image skips them; c is the byte read last.
void skip_blanks(byte_source &s, uint8_t &c) {
    for (;;) {
        while (!s.at_end() && is_space(c)) c = s.get8();
        if (s.at_end() || c != '#') return;
        while (!s.at_end() && c != '\n' && c != '\r') c = s.get8();
    }
}

// Like stb_image, stops at the end of the data without counting the byte read last. False for a value
// beyond the int range.
bool read_number(byte_source &s, uint8_t &c, uint64_t &value) {
    value = 0;
    while (!s.at_end() && c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        if (value > INT_MAX) return false;
        c = s.get8();
    }
    return true;
}

} // namespace

const char *pnm_header_fault(byte_source &pnm) {
    pnm.skip(2); // "P5" or "P6"
    uint8_t c = pnm.get8();
    uint64_t field[3]; // width, height, maximum value
    for (uint64_t &value : field) {
        skip_blanks(pnm, c);
        if (!read_number(pnm, c, value)) return "a header number is larger than 2147483647";
    }
    // The samples start after the one blank that ends the maximum value. Sizes beyond the loader's
    // limits, and maximum values beyond 16 bits, are refused before anything is allocated for them.
    uint64_t width = field[0], height = field[1], maximum = field[2];
    if (width > decoded_dimension_max || height > decoded_dimension_max || maximum > 65535) return nullptr;
    return width * height > pnm.length() - pnm.position() ? more_pixels_than_data : nullptr;
}
