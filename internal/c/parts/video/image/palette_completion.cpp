// Completing a short palette: for a BMP, the palette and its header's pixel offset; for a PNG, each
// palette chunk. Both are read as stb_image 2.27 reads them.
#include "palette_completion.h"

#include "bmp_header.h"

#include <algorithm>

namespace {

void put32(std::vector<uint8_t> &out, uint64_t v, bool big_endian) {
    for (int i = 0; i < 4; i++) out.push_back(uint8_t(v >> (big_endian ? 24 - 8 * i : 8 * i)));
}

// A BMP's palette is replaced by one of an entry for each index of its pixel size: the file's entries,
// then black ones. stb_image reads as many entries as fit between the header and the pixel offset, four
// fewer after an OS/2 header; the new offset makes it read them all, and 12 bytes after an OS/2 palette
// take up its miscount. Entries the file's end cuts off read as zeros, as stb_image reads them: black.
std::vector<byte_splice> bmp_completion(byte_source &input) {
    bmp_header bmp = read_bmp_header(input);
    if (!bmp.readable || !bmp_indexed(bmp)) return {};
    int64_t indices = int64_t(1) << bmp.bpp;
    int64_t read = bmp_stb_palette_entries(bmp), present = bmp_palette_entries(bmp);
    // Enough entries already, or a palette stb_image refuses (or the BMP check has).
    if (read >= indices || read > 256 || present <= 0) return {};
    int64_t entry = bmp_palette_entry_bytes(bmp);
    uint64_t palette_start = uint64_t(14 + bmp.header_size);
    std::vector<uint8_t> palette(size_t(indices * entry), 0);
    input.rewind();
    input.skip(palette_start);
    input.read(palette.data(), size_t(std::min(present, indices) * entry));
    if (entry == 3) palette.resize(palette.size() + 12, 0);
    uint64_t offset = palette_start + palette.size();

    std::vector<uint8_t> new_offset;
    put32(new_offset, offset, false);
    return {{10, 4, new_offset}, {palette_start, uint64_t(bmp.offset) - palette_start, palette}};
}

// A PNG's palette chunks, each to an entry for each index of its bit depth. stb_image takes no notice
// of a chunk's check value, which stays as it was. Only a palette image's chunks are walked past its
// header.
std::vector<byte_splice> png_completion(byte_source &png) {
    static const uint8_t signature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
    png.rewind();
    for (uint8_t b : signature)
        if (png.get8() != b) return {};
    std::vector<byte_splice> splices;
    uint64_t indices = 0; // of a palette image, once its header has been read
    uint64_t entries = 0; // in the last palette chunk
    while (png.length() - png.position() >= 8) {
        uint64_t at = png.position();
        uint64_t length = png.get32be();
        uint32_t type = png.get32be();
        if (type == 0x49454E44) break;        // IEND
        if (!indices && type != 0x43674249) { // the header, after an iPhone's CgBI chunk
            if (type != 0x49484452 || length != 13) return {};
            png.skip(8);
            uint8_t depth = png.get8(), color = png.get8();
            if (color != 3 || depth > 8) return {};
            indices = uint64_t(1) << depth;
            length -= 10;
        } else if (type == 0x504C5445 && length % 3 == 0 && length <= 768) { // PLTE
            entries = length / 3;
            if (entries && entries < indices) {
                byte_splice s{at, 12 + length, {}};
                put32(s.inserted, indices * 3, true);
                put32(s.inserted, type, true);
                s.inserted.resize(8 + size_t(indices) * 3, 0);
                png.read(s.inserted.data() + 8, size_t(length));
                put32(s.inserted, png.get32be(), true); // the check value
                splices.push_back(std::move(s));
                continue;
            }
        } else if (type == 0x74524E53 && length > entries) { // tRNS
            return {}; // stb_image refuses more transparency entries than colours: the file stays as it is
        }
        png.skip(length + 4);
    }
    return splices;
}

} // namespace

std::vector<byte_splice> palette_completion(byte_source &input) {
    uint8_t head[2];
    input.rewind();
    input.read(head, 2);
    if (head[0] == 'B' && head[1] == 'M') return bmp_completion(input);
    return png_completion(input);
}
