// stb_image reads a binary netpbm header's width, height and maximum value digit by digit into an int,
// which overflows for a number of more than ten digits. The header is read here the same way, with the
// overflow check its reader lacks.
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

// Like stb_image, stops at the end of the data without counting the byte read last.
bool number_fits(byte_source &s, uint8_t &c) {
    int64_t value = 0;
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
    for (int field = 0; field < 3; field++) { // width, height, maximum value
        skip_blanks(pnm, c);
        if (!number_fits(pnm, c)) return "a header number is larger than 2147483647";
    }
    return nullptr;
}
