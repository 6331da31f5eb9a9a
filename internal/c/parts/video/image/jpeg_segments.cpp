// The segments of a JPEG file, walked the way stb_image finds them: markers are 0xFF, any 0xFF fill
// bytes, then the code; inside entropy-coded data a 0xFF is followed by a stuffed 0 or a restart marker.
// Two of stb_image's faults are refused here:
// - It builds a Huffman table from its sixteen code-length counts before it looks at their sum: counts
//   adding up to more than 256 make it write past its 256-entry arrays and then build its code tables
//   past their ends, over the rest of the decoder's state. Tables may come before the frame and between
//   the scans of a progressive file, so every table segment is checked.
// - It never clears its decoder state, so a scan that uses a Huffman table no segment defined decodes
//   with whatever that memory held, indexing its symbol array with it; the same for quantisation tables.
//   A scan may only use tables defined before it.
//
// And a frame header declaring more pixels than the data after it could code: stb_image allocates the
// frame's component planes (and a progressive frame's coefficients) from it, then decodes every block
// of every scan from zero bits where the data ends, and converts every pixel, even for a file with no
// scan at all. Every component of a frame is coded in some scan, and in the first scan that codes a
// component each of its 8 x 8 blocks takes at least a Huffman code, a bit: the bytes after the frame
// header must hold at least a bit for each block of the component with the fewest.
#include "stb_guards.h"

#include <algorithm>

namespace {

// The frames stb_image decodes: baseline, extended and progressive.
bool is_frame(uint8_t m) {
    return m == 0xC0 || m == 0xC1 || m == 0xC2;
}
bool is_app_or_comment(uint8_t m) {
    return (m >= 0xE0 && m <= 0xEF) || m == 0xFE;
}

// What the segments so far have defined.
struct jpeg_state {
    bool frame_seen = false, progressive = false;
    bool huffman[2][4] = {}; // DC, AC by id
    bool quantisation[4] = {};
    int components = 0;
    uint8_t component_id[4] = {}, component_table[4] = {};
};

// The tables of one DHT segment; `left` is the segment's length less its own two bytes.
const char *huffman_tables_fault(byte_source &s, int64_t left, jpeg_state &jpeg) {
    while (left > 0) {
        uint8_t id = s.get8();
        if (id >> 4 > 1 || (id & 15) > 3) return nullptr; // stb_image refuses the table itself
        int codes = 0;
        for (int i = 0; i < 16; i++) codes += s.get8();
        if (codes > 256) return "a Huffman table holds more than 256 codes";
        left -= 17 + codes;
        if (left < 0) return "a Huffman table runs past its segment";
        s.skip(uint64_t(codes));
        jpeg.huffman[id >> 4][id & 15] = true;
    }
    return nullptr;
}

// The tables of one DQT segment; false where stb_image refuses the segment.
bool read_quantisation_tables(byte_source &s, int64_t left, jpeg_state &jpeg) {
    while (left > 0) {
        uint8_t id = s.get8();
        if (id >> 4 > 1 || (id & 15) > 3) return false;
        bool sixteen_bit = id >> 4;
        s.skip(sixteen_bit ? 128 : 64);
        left -= sixteen_bit ? 129 : 65;
        jpeg.quantisation[id & 15] = true;
    }
    return left == 0;
}

// The fewest 8 x 8 blocks a component of a width x height frame has, from the components' sampling
// factors; 0 for factors stb_image refuses (each 1 to 4, dividing the largest).
uint64_t fewest_blocks(uint64_t width, uint64_t height, int components, const uint8_t *sampling) {
    uint64_t h_max = 1, v_max = 1;
    for (int i = 0; i < components; i++) {
        uint64_t h = sampling[i] >> 4, v = sampling[i] & 15;
        if (h < 1 || h > 4 || v < 1 || v > 4) return 0;
        h_max = std::max(h_max, h), v_max = std::max(v_max, v);
    }
    uint64_t fewest = UINT64_MAX;
    for (int i = 0; i < components; i++) {
        uint64_t h = sampling[i] >> 4, v = sampling[i] & 15;
        if (h_max % h || v_max % v) return 0;
        // The component's own pixels, as stb_image rounds them, in whole blocks.
        uint64_t columns = ((width * h + h_max - 1) / h_max + 7) / 8;
        uint64_t rows = ((height * v + v_max - 1) / v_max + 7) / 8;
        fewest = std::min(fewest, columns * rows);
    }
    return components ? fewest : 0;
}

// The components of the frame header (after its length), and whether the rest of the data can hold its
// blocks.
const char *frame_fault(byte_source &s, uint8_t marker, jpeg_state &jpeg) {
    jpeg.frame_seen = true;
    jpeg.progressive = marker == 0xC2;
    s.skip(1); // precision
    uint64_t height = s.get16be(), width = s.get16be();
    uint8_t count = s.get8();
    jpeg.components = count <= 4 ? count : 0; // stb_image refuses other counts
    uint8_t sampling[4];
    for (int i = 0; i < jpeg.components; i++) {
        jpeg.component_id[i] = s.get8();
        sampling[i] = s.get8();
        jpeg.component_table[i] = s.get8() & 3;
    }
    uint64_t blocks = fewest_blocks(width, height, jpeg.components, sampling);
    return (blocks + 7) / 8 > s.length() - s.position() ? more_pixels_than_data : nullptr;
}

// A scan header (after its length): every table the scan decodes with must be defined by now.
const char *scan_fault(byte_source &s, const jpeg_state &jpeg) {
    uint8_t count = s.get8();
    if (count < 1 || count > 4) return nullptr; // stb_image refuses the scan
    uint8_t id[4], tables[4];
    for (int i = 0; i < count; i++) {
        id[i] = s.get8();
        tables[i] = s.get8();
    }
    uint8_t spectral_start = s.get8();
    s.skip(1); // spectral end
    uint8_t approximation = s.get8();
    // A progressive scan of DC refinements reads single bits and no Huffman codes; one of DC values
    // reads DC codes and one of AC coefficients AC codes. A sequential scan reads both.
    bool dc = !jpeg.progressive || (spectral_start == 0 && approximation >> 4 == 0);
    bool ac = !jpeg.progressive || spectral_start > 0;
    for (int i = 0; i < count; i++) {
        int c = 0;
        while (c < jpeg.components && jpeg.component_id[c] != id[i]) c++;
        if (c == jpeg.components) return nullptr; // stb_image refuses a component it does not know
        if ((tables[i] >> 4) > 3 || (tables[i] & 15) > 3) return nullptr;
        if ((dc && !jpeg.huffman[0][tables[i] >> 4]) || (ac && !jpeg.huffman[1][tables[i] & 15]))
            return "a scan uses a Huffman table that no segment defines";
        if (!jpeg.quantisation[jpeg.component_table[c]])
            return "a component uses a quantisation table that no segment defines";
    }
    return nullptr;
}

// The marker code after a 0xFF just read, past any fill bytes.
uint8_t marker_code(byte_source &s) {
    uint8_t m = s.get8();
    while (m == 0xFF && !s.at_end()) m = s.get8();
    return m;
}

} // namespace

const char *jpeg_segments_fault(byte_source &s) {
    if (s.get8() != 0xFF || marker_code(s) != 0xD8) return nullptr; // not a JPEG to stb_image
    jpeg_state jpeg;
    while (s.skip_past(0xFF)) {
        uint8_t m = marker_code(s);
        if (m == 0x00 || (m >= 0xD0 && m <= 0xD7)) continue; // a stuffed byte or a restart marker
        bool known = m == 0xC4 || m == 0xDB || m == 0xDD || is_app_or_comment(m) ||
                     (jpeg.frame_seen ? m == 0xDA || m == 0xDC : is_frame(m));
        if (!known) return nullptr; // the end of the image, or a marker stb_image stops at
        uint32_t length = s.get16be();
        if (length < 2) return nullptr; // stb_image refuses the segment
        uint64_t end = s.position() + length - 2;
        const char *fault = nullptr;
        if (m == 0xC4) {
            fault = huffman_tables_fault(s, int64_t(length) - 2, jpeg);
        } else if (m == 0xDB) {
            if (!read_quantisation_tables(s, int64_t(length) - 2, jpeg)) return nullptr;
        } else if (is_frame(m)) {
            fault = frame_fault(s, m, jpeg);
        } else if (m == 0xDA) {
            fault = scan_fault(s, jpeg);
        }
        if (fault) return fault;
        // Frame and scan headers must fill their segments exactly, or stb_image refuses them.
        if (s.position() > end) return nullptr;
        s.skip(end - s.position());
    }
    return nullptr;
}
