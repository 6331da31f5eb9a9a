// Palette BMPs and PNGs whose pixel indices pass their palette's entries decode to the same pixels on
// every run: the file's colours for the indices it has, opaque black for the others. stb_image keeps
// these palettes on its stack, so each file is decoded on stacks scribbled with different patterns and
// after a file with a full palette, and must give exactly the pixels of a model of that rule. The
// loader's BMP check refuses headers that leave no room for a palette or declare more pixels than the
// file could hold.
#include "parts/video/image/curico/curico.h"
#include "parts/video/image/stb_decode.h"
#include "tests/support/decoder_fixtures.h"
#include "tests/support/png_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using decoder_fixtures::byte_builder;
using decoder_fixtures::decoded;

// An indexed image and its palette: what a file holds, and the pixels it must decode to.
struct indexed_image {
    int width = 16, height = 16;
    int depth = 8;                 // bits an index
    std::vector<uint8_t> index;    // per pixel, rows top to bottom
    std::vector<uint32_t> palette; // 0xRRGGBB entries the file holds
    std::vector<uint8_t> alpha;    // a PNG's transparency entries

    // Index < entries: the entry (its transparency, if any, else opaque); otherwise opaque black.
    std::vector<uint8_t> expected() const {
        std::vector<uint8_t> out;
        for (uint8_t i : index) {
            uint32_t rgb = i < palette.size() ? palette[i] : 0;
            uint8_t a = i < alpha.size() ? alpha[i] : 255;
            out.insert(out.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), a});
        }
        return out;
    }
};

// Every index from 0 up, wrapping at the depth: the indices past the palette are all used.
indexed_image every_index(int depth, std::vector<uint32_t> palette, std::vector<uint8_t> alpha = {}) {
    indexed_image im;
    im.depth = depth;
    for (int i = 0; i < im.width * im.height; i++) im.index.push_back(uint8_t(i % (1 << depth)));
    im.palette = std::move(palette);
    im.alpha = std::move(alpha);
    return im;
}

// Rows of packed indices, the first pixel in the high bits, each row padded to `align` bytes.
std::vector<uint8_t> packed_row(const indexed_image &im, int y, size_t align) {
    size_t bytes = (size_t(im.width) * im.depth + 7) / 8;
    std::vector<uint8_t> row((bytes + align - 1) / align * align, 0);
    for (int x = 0; x < im.width; x++) {
        int bit = x * im.depth;
        row[size_t(bit / 8)] |= uint8_t(im.index[size_t(y * im.width + x)] << (8 - im.depth - bit % 8));
    }
    return row;
}

// A bottom-up BMP with a 40-byte header, or a 12-byte OS/2 one (3-byte entries), its palette exactly
// the image's entries.
std::vector<uint8_t> bmp(const indexed_image &im, bool os2 = false) {
    uint32_t header = os2 ? 12 : 40, entry = os2 ? 3 : 4;
    uint32_t offset = 14 + header + entry * uint32_t(im.palette.size());
    byte_builder b;
    b.u8('B').u8('M').u32(0).u32(0).u32(offset).u32(header);
    if (os2)
        b.u16(uint32_t(im.width)).u16(uint32_t(im.height)).u16(1).u16(uint32_t(im.depth));
    else
        b.u32(uint32_t(im.width)).u32(uint32_t(im.height)).u16(1).u16(uint32_t(im.depth)).fill(24, 0);
    for (uint32_t rgb : im.palette) {
        b.u8(rgb).u8(rgb >> 8).u8(rgb >> 16);
        if (!os2) b.u8(0);
    }
    for (int y = im.height - 1; y >= 0; y--) b.append(packed_row(im, y, 4));
    b.bytes[2] = uint8_t(b.bytes.size()); // the file size field, which nothing reads
    return b.bytes;
}

std::vector<uint8_t> png(const indexed_image &im, bool interlaced = false) {
    using namespace png_writer;
    std::vector<uint8_t> out =
        signature_and_header(uint32_t(im.width), uint32_t(im.height), uint8_t(im.depth), 3, interlaced);
    std::vector<uint8_t> plte;
    for (uint32_t rgb : im.palette)
        plte.insert(plte.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
    chunk(out, "PLTE", plte);
    if (!im.alpha.empty()) chunk(out, "tRNS", im.alpha);
    std::vector<uint8_t> raw;
    auto rows = [&](int x0, int y0, int dx, int dy) {
        indexed_image pass = im;
        pass.index.clear();
        pass.width = (im.width - x0 + dx - 1) / dx;
        for (int y = y0; y < im.height; y += dy)
            for (int x = x0; x < im.width; x += dx) pass.index.push_back(im.index[size_t(y * im.width + x)]);
        pass.height = int(pass.index.size()) / std::max(pass.width, 1);
        for (int y = 0; y < pass.height; y++) {
            raw.push_back(0); // no filter
            std::vector<uint8_t> row = packed_row(pass, y, 1);
            raw.insert(raw.end(), row.begin(), row.end());
        }
    };
    if (!interlaced) {
        rows(0, 0, 1, 1);
    } else {
        static const int pass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto &p : pass) rows(p[0], p[1], p[2], p[3]);
    }
    chunk(out, "IDAT", stored_zlib(raw));
    chunk(out, "IEND", {});
    return out;
}

// An icon of one entry holding the bytes (a PNG).
std::vector<uint8_t> icon_of(const std::vector<uint8_t> &image) {
    byte_builder b;
    b.u16(0).u16(1).u16(1).u8(16).u8(16).u8(0).u8(0).u16(1).u16(32).u32(uint32_t(image.size())).u32(22);
    return b.append(image).bytes;
}

std::vector<uint32_t> colours(size_t n) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < n; i++) out.push_back(uint32_t(0x10305 * (i + 1) + 0x402010));
    return out;
}

// Fills a stack area below the caller with the pattern, then runs f below a frame of `shift` more
// bytes, so that the decoder's frames sit on other leftovers and at other addresses.
__attribute__((noinline)) void scribble_stack(uint8_t pattern) {
    uint8_t area[256 * 1024];
    std::memset(area, pattern, sizeof area);
    asm volatile("" : : "r"(area) : "memory");
}
template <class F> __attribute__((noinline)) void with_stack_shifted(size_t shift, F f) {
    auto *pad = static_cast<uint8_t *>(__builtin_alloca(shift));
    std::memset(pad, 0x5A, shift);
    asm volatile("" : : "r"(pad) : "memory");
    f();
}

struct PaletteCompletion : decoder_fixtures::DecoderTest<stb_decode_memory, stb_decode_file> {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("zv-palette-" + std::to_string(reinterpret_cast<uintptr_t>(this))))
                           .string();
    void TearDown() override {
        std::remove(path.c_str());
        DecoderTest::TearDown();
    }
};

TEST_F(PaletteCompletion, IndicesPastThePaletteAreOpaqueBlackOnEveryStack) {
    struct Case {
        const char *what;
        indexed_image image;
        std::vector<uint8_t> file;
    };
    std::vector<Case> cases;
    auto add = [&](const char *what, indexed_image im, std::vector<uint8_t> file) {
        cases.push_back({what, std::move(im), std::move(file)});
    };
    indexed_image im;
    im = every_index(8, colours(1)), add("BMP, 8-bit, 1 entry", im, bmp(im));
    im = every_index(4, colours(2)), add("BMP, 4-bit, 2 entries", im, bmp(im));
    im = every_index(1, colours(1)), add("BMP, 1-bit, 1 entry", im, bmp(im));
    im = every_index(8, colours(200)), add("BMP, 8-bit, 200 entries", im, bmp(im));
    // A compression of 0x80000001 is negative to stb_image, which then reads no compression.
    std::vector<uint8_t> negative_compression = bmp(im = every_index(4, colours(3)));
    negative_compression[30] = 1, negative_compression[33] = 0x80;
    add("BMP, 4-bit, 3 entries, compression 0x80000001", im, negative_compression);
    im = every_index(8, colours(256)), add("BMP, 8-bit, full palette", im, bmp(im));
    // stb_image reads four entries fewer than an OS/2 palette holds; the loader has it read them all.
    im = every_index(8, colours(256)), add("OS/2 BMP, 8-bit, full palette", im, bmp(im, true));
    im = every_index(1, colours(2)), add("OS/2 BMP, 1-bit, full palette", im, bmp(im, true));
    im = every_index(4, colours(6)), add("OS/2 BMP, 4-bit, 6 entries", im, bmp(im, true));
    im = every_index(8, colours(2)), add("PNG, 8-bit, 2 entries", im, png(im));
    im = every_index(2, colours(1)), add("PNG, 2-bit, 1 entry", im, png(im));
    im = every_index(4, colours(5)), add("PNG, 4-bit, 5 entries, interlaced", im, png(im, true));
    im = every_index(8, colours(3), {0, 128}), add("PNG, 8-bit, 3 entries, 2 transparent", im, png(im));
    im = every_index(8, colours(256), {7}), add("PNG, 8-bit, full palette", im, png(im));

    const std::vector<uint8_t> full = bmp(every_index(8, colours(256))),
                               full_png = png(every_index(8, colours(256)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char *>(c.file.data()), std::streamsize(c.file.size()));
        std::vector<uint8_t> expected = c.image.expected();
        for (int run = 0; run < 4; run++) {
            SCOPED_TRACE(run);
            static const uint8_t patterns[] = {0x00, 0xFF, 0xA5, 0x3C};
            decoded from_memory, from_file, from_icon;
            auto decode_all = [&] {
                if (run == 3) { // the stack as a decode of full palettes leaves it
                    decoded before, before_png;
                    decode(before, full);
                    decode(before_png, full_png);
                }
                decode(from_memory, c.file);
                decode_file(from_file, path);
                if (c.file[0] != 'B') {
                    std::vector<uint8_t> icon = icon_of(c.file);
                    logged([&] {
                        from_icon.pixels = curico_load_memory(icon.data(), icon.size(), &from_icon.width,
                                                              &from_icon.height, &from_icon.components);
                    });
                }
            };
            scribble_stack(patterns[run]);
            with_stack_shifted(size_t(run) * 1000 + 8, decode_all);
            for (const decoded *d : {&from_memory, &from_file, &from_icon}) {
                if (d == &from_icon && c.file[0] == 'B') continue;
                ASSERT_NE(d->pixels, nullptr);
                EXPECT_EQ(d->width, c.image.width);
                EXPECT_EQ(d->height, c.image.height);
                EXPECT_EQ(d->bytes(), expected);
            }
        }
    }
}

TEST_F(PaletteCompletion, ChecksBeforeStbImageSeesABmp) {
    indexed_image im = every_index(8, colours(4));
    std::vector<uint8_t> no_room = bmp(im);
    no_room[10] = 54; // the pixels right after the header: no palette
    // An OS/2 header and 25 bytes: the pixel offset lies inside the header.
    std::vector<uint8_t> os2 = byte_builder().u8('B').u8('M').u32(25).u32(0).u32(20).u32(12).bytes;
    os2.insert(os2.end(), {16, 0, 16, 0, 1, 0, 8, 0, 0, 0, 0});
    expect_refusal(no_room, "Failed to load BMP: the pixel offset leaves no room for a palette", "");
    expect_refusal(os2, "Failed to load BMP: the pixel offset leaves no room for a palette", "");

    // 1-bit pixels, the densest a BMP has: an eighth of a byte a pixel must follow the pixel offset. A
    // file cut short after that loads, its missing rows index 0.
    auto one_bit = [](uint32_t width, uint32_t height, size_t data_bytes) {
        return byte_builder()
            .u8('B')
            .u8('M')
            .u32(0)
            .u32(0)
            .u32(62)
            .u32(40)
            .u32(width)
            .u32(height)
            .u16(1)
            .u16(1)
            .fill(24, 0)
            .u32(0)
            .u32(0xFFFFFF)
            .fill(data_bytes, 0x55)
            .bytes;
    };
    const std::string too_short =
        "Failed to load BMP: the header declares more pixels than the data can hold";
    expect_refusal(one_bit(20000, 20000, 400000), too_short, ""); // 50 MB of data needed
    expect_refusal(one_bit(1000, 400, 49999), too_short, "");
    decoded d;
    std::string log = decode(d, one_bit(1000, 400, 50000));
    ASSERT_NE(d.pixels, nullptr) << log;
    EXPECT_EQ(d.width, 1000);
    EXPECT_EQ(d.height, 400);
    EXPECT_EQ(d.at(0, 399), 0x000000FFu); // the first row in the file, 0x55: index 0 first
    EXPECT_EQ(d.at(1, 399), 0xFFFFFFFFu);
}

} // namespace
