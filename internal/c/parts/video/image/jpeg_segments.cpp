// stb_image builds a JPEG Huffman table from its sixteen code-length counts before it looks at their
// sum: counts adding up to more than 256 make it write that many entries into 256-entry arrays, and
// then build its code tables past their ends, over the rest of the decoder's state. Tables may come
// before the frame and between the scans of a progressive file, so every segment that stb_image reads
// is walked here the way it finds them: markers are 0xFF, any 0xFF fill bytes, then the code; inside
// entropy-coded data a 0xFF is followed by a stuffed 0 or a restart marker.
#include "stb_guards.h"

namespace {

bool is_frame(uint8_t m) {
    return m == 0xC0 || m == 0xC1 || m == 0xC2;
} // the frames stb_image decodes
bool is_app_or_comment(uint8_t m) {
    return (m >= 0xE0 && m <= 0xEF) || m == 0xFE;
}

// The tables of one DHT segment; `left` is the segment's length less its own two bytes.
const char *huffman_tables_fault(byte_source &s, int64_t left) {
    while (left > 0) {
        uint8_t id = s.get8();
        if (id >> 4 > 1 || (id & 15) > 3) return nullptr; // stb_image refuses the table itself
        int codes = 0;
        for (int i = 0; i < 16; i++) codes += s.get8();
        if (codes > 256) return "a Huffman table holds more than 256 codes";
        left -= 17 + codes;
        if (left < 0) return "a Huffman table runs past its segment";
        s.skip(uint64_t(codes));
    }
    return nullptr;
}

// The marker code after a 0xFF just read, past any fill bytes.
uint8_t marker_code(byte_source &jpeg) {
    uint8_t m = jpeg.get8();
    while (m == 0xFF && !jpeg.at_end()) m = jpeg.get8();
    return m;
}

} // namespace

const char *jpeg_segments_fault(byte_source &jpeg) {
    if (jpeg.get8() != 0xFF || marker_code(jpeg) != 0xD8) return nullptr; // not a JPEG to stb_image
    bool frame_seen = false;
    while (jpeg.skip_past(0xFF)) {
        uint8_t m = marker_code(jpeg);
        if (m == 0x00 || (m >= 0xD0 && m <= 0xD7)) continue; // a stuffed byte or a restart marker
        bool known = m == 0xC4 || m == 0xDB || m == 0xDD || is_app_or_comment(m) ||
                     (frame_seen ? m == 0xDA || m == 0xDC : is_frame(m));
        if (!known) return nullptr; // the end of the image, or a marker stb_image stops at
        frame_seen |= is_frame(m);
        uint32_t length = jpeg.get16be();
        if (length < 2) return nullptr; // stb_image refuses the segment
        if (m == 0xC4) {
            if (const char *fault = huffman_tables_fault(jpeg, int64_t(length) - 2)) return fault;
        } else {
            jpeg.skip(length - 2);
        }
    }
    return nullptr;
}
