#include "parts/video/image/pcx/pcx.h"

#include "tests/support/decoder_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace decoder_fixtures;

namespace {

// A pointer as the C library's %p writes it, as the decoders' log does: "(nil)" and "0x..." with
// glibc, sixteen hex digits on Windows.
std::string pointer_text(const void *p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// The defaults describe a 1 x 1 image of one 8-bit plane with run-length encoding on, so a test
// sets only the fields it is about. The maxima are inclusive: width is xMax - xMin + 1, so xMax =
// 2 gives 3 pixels.
struct pcx_header {
    uint8_t manufacturer = 10, version = 5, encoding = 1, bitsPerPixel = 8;
    uint16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    uint8_t planes = 1;
    uint16_t bytesPerLine = 1;
    uint8_t colorMapByte = 0; // every byte of the header's colour map
};

// A PCX file: the header, the image data, and for 256-colour images the marker and a palette whose
// entry i is (i, 2i, 3i).
std::vector<uint8_t> pcx_file(const pcx_header &h, const std::vector<uint8_t> &data,
                              bool endPalette = false) {
    byte_builder b;
    b.u8(h.manufacturer).u8(h.version).u8(h.encoding).u8(h.bitsPerPixel);
    // The bounds and the two 72s bring the header to 16 bytes, where the colour map has to start.
    b.u16(h.xMin).u16(h.yMin).u16(h.xMax).u16(h.yMax).u16(72).u16(72);
    // The 48 map bytes end at 64, the plane count lands at 65 and bytesPerLine at 66, and the
    // final fill pads the header to exactly 128 bytes. Changing any width here shifts the image
    // data.
    b.fill(48, h.colorMapByte).u8(0).u8(h.planes).u16(h.bytesPerLine).u16(1).fill(58, 0);
    b.append(data);
    if (endPalette) {
        // The marker sits directly before the 768 palette bytes, hence 769 bytes from the end of
        // the file.
        b.u8(12);
        for (uint32_t i = 0; i < 256; i++) b.u8(i).u8(2 * i).u8(3 * i);
    }
    return b.bytes;
}

// Expected pixel for palette entry i, with each product cut to a byte as in the file: entry 7 is
// 0x070E15FF, and for entry 100 the blue 300 wraps to 44.
uint32_t end_palette(uint32_t i) {
    return (i & 0xFF) << 24 | (2 * i & 0xFF) << 16 | (3 * i & 0xFF) << 8 | 0xFF;
}

// The default EGA colours as 0xRRGGBBAA: each channel's bit and the intensity bit choose one of four
// levels; colour 6 is brown, not dark yellow.
uint32_t ega(uint32_t i) {
    // The index into this table is twice the channel's bit plus the intensity bit. Colour 12
    // (binary 1100) has red and intensity set, so red takes level 3 and the others level 1:
    // 0xFE5454FF.
    static const uint32_t levels[4] = {0x00, 0x54, 0xA8, 0xFE}; // off, intensity only, colour only, both
    uint32_t h = i >> 3 & 1;
    uint32_t r = levels[(i >> 2 & 1) * 2 + h], g = levels[(i >> 1 & 1) * 2 + h], b = levels[(i & 1) * 2 + h];
    // The general rule would give colour 6 a green of 0xA8. Only this index is changed; 14, its
    // intense counterpart, keeps the computed value.
    if (i == 6) g = 0x54;
    return r << 24 | g << 16 | b << 8 | 0xFF;
}

struct Pcx : DecoderTest<pcx_load_memory, pcx_load_file> {};

TEST_F(Pcx, DecodesFilesOfOtherEncodersToTheirSourcePixels) {
    expect_fixtures_decode({
        {"pcx/c15_planar4.pcx", "pcx/c15.ppm"}, // 4 one-bit planes, version 5 colour map
        {"pcx/c15_pal8.pcx", "pcx/c15.ppm"},    // 8 bits, palette at the end
        {"pcx/mono.pcx", "pcx/mono.ppm"},       // 1 bit, odd width in a padded line
        {"pcx/mono_pil.pcx", "pcx/mono.ppm"},   // 1 bit, version 2
        {"pcx/rgb_24.pcx", "pcx/rgb.ppm"},      // 3 eight-bit planes
    });
}

TEST_F(Pcx, OneBitImagesAreBlackAndWhiteWhateverTheColorMapSays) {
    std::vector<uint8_t> bytes = read_bytes(fixture_path("pcx/mono.pcx"));
    // Bytes 16 to 63 are the header's colour map. They become 0x50 to 0x7F, so no entry is black
    // or white and a decoder that consulted the map would miss the expected pixels.
    for (size_t i = 16; i < 64; i++) bytes[i] = uint8_t(0x40 + i); // a colourful map
    decoded d;
    decode(d, bytes);
    expect_pixels(d, read_netpbm(fixture_path("pcx/mono.ppm")));
}

TEST_F(Pcx, SixteenColorImagesUseTheColorMapFromVersion5OnAndEGAColorsBefore) {
    std::vector<uint8_t> bytes = read_bytes(fixture_path("pcx/c15_planar4.pcx"));
    rgba_image truth = read_netpbm(fixture_path("pcx/c15.ppm"));
    // Each source pixel's index in the file's colour map.
    std::vector<uint32_t> indices;
    // Recovers the indices by looking up each RGBA pixel's first three bytes in the map; alpha is
    // not compared.
    for (size_t p = 0; p < truth.pixels.size(); p += 4)
        for (uint32_t k = 0; k < 16; k++)
            if (std::equal(&truth.pixels[p], &truth.pixels[p + 3], &bytes[16 + 3 * k])) {
                indices.push_back(k);
                // Stops at the first match, so a colour listed twice in the map still adds one
                // index per pixel.
                break;
            }
    // A pixel with no match adds nothing and would shift the later indices, so the count must
    // agree before they are used.
    ASSERT_EQ(indices.size(), size_t(truth.width * truth.height));

    // Versions 2 and 5 must use the header's map, while 0 and 3 must ignore it and give the fixed
    // EGA colours.
    struct {
        uint8_t version;
        bool colorMap;
    } cases[] = {{0, false}, {2, true}, {3, false}, {5, true}};
    for (auto &c : cases) {
        SCOPED_TRACE(int(c.version));
        // Byte 1 of the header is the version; the rest of the file stays the same, so any
        // difference in colour comes from it.
        bytes[1] = c.version;
        decoded d;
        std::string log = decode(d, bytes);
        EXPECT_TRUE(has_entry(log, "TRACE", "Loading: 5 x 3 pixels @ 4 bpp, 4 planes, 1 bits / plane"))
            << log;
        if (c.colorMap) {
            expect_pixels(d, truth);
            continue;
        }
        ASSERT_NE(d.pixels, nullptr);
        for (int32_t i = 0; i < 15; i++) EXPECT_EQ(d.at(i % 5, i / 5), ega(indices[i])) << i;
    }
}

TEST_F(Pcx, CraftedImages) {
    pcx_header rgb24;
    rgb24.planes = 3;
    pcx_header indexed8; // 3 x 2, 256 colours
    // The line length equals the width, so rows have no padding. In the run cases below, 0xC5, 7
    // asks for five bytes but fills only the three left in the row, and the next row starts with
    // the literal 1.
    indexed8.xMax = 2, indexed8.yMax = 1, indexed8.bytesPerLine = 3;
    struct {
        const char *what;
        pcx_header h;
        std::vector<uint8_t> data;
        bool endPalette;
        int32_t width, height;
        std::vector<uint32_t> pixels; // 0xRRGGBBAA, rows top to bottom
    } cases[] = {
        {"24 bits: red", rgb24, {0xC1, 0xFF, 0x00, 0x00}, false, 1, 1, {0xFF0000FF}},
        {"32 bits keep their alpha",
         [] {
             pcx_header h;
             // With encoding 0 the bytes are taken as they are, one per plane, in the order red,
             // green, blue, alpha.
             h.planes = 4, h.encoding = 0;
             return h;
         }(),
         {0x10, 0x20, 0x30, 0x40},
         false,
         1,
         1,
         {0x10203040}},
        {"two bits before version 5: CGA colours",
         [] {
             pcx_header h;
             // 0x1B is 00 01 10 11 in binary, read from the high bits down, so the four pixels
             // have indices 0 to 3. The second byte is padding.
             h.version = 3, h.bitsPerPixel = 2, h.encoding = 0, h.xMax = 3, h.bytesPerLine = 2;
             return h;
         }(),
         {0x1B, 0x00},
         false,
         4,
         1,
         {0x000000FF, 0x00AAAAFF, 0xAA00AAFF, 0xAAAAAAFF}},
        {"a run stops at the end of its row",
         indexed8,
         {0xC5, 7, 1, 2, 3},
         true,
         3,
         2,
         {end_palette(7), end_palette(7), end_palette(7), end_palette(1), end_palette(2), end_palette(3)}},
        {"a run of count 0 fills the rest of its row",
         indexed8,
         {9, 0xC0, 8, 0xC2, 4, 5},
         true,
         3,
         2,
         {end_palette(9), end_palette(8), end_palette(8), end_palette(4), end_palette(4), end_palette(5)}},
        {"line bytes beyond the width are read and dropped",
         [] {
             pcx_header h;
             // A row holds one 3-byte line per plane, of which 2 bytes are pixels: reds 1, 2,
             // greens 3, 4, blues 5, 6. Treating a 99 as a pixel would shift every later plane.
             h.planes = 3, h.encoding = 0, h.xMax = 1, h.bytesPerLine = 3;
             return h;
         }(),
         {1, 2, 99, 3, 4, 99, 5, 6, 99},
         false,
         2,
         1,
         {0x010305FF, 0x020406FF}},
        {"runs reaching into the dropped bytes",
         [] {
             pcx_header h;
             // Expands to 1 1 1, 2 2 77 and 5 6 8. The third byte of each line is dropped but
             // still counts towards the run, or the next plane would start in the wrong place.
             h.planes = 3, h.xMax = 1, h.bytesPerLine = 3;
             return h;
         }(),
         {0xC3, 1, 0xC2, 2, 77, 5, 6, 0xC1, 8},
         false,
         2,
         1,
         {0x010205FF, 0x010206FF}},
        {"one bit: the bits beyond the width are dropped",
         [] {
             pcx_header h;
             // The top three bits of 0xA0 are 101 and of 0x5F are 010, giving white, black, white
             // and then the reverse. The spare bits and second bytes differ from the pixels to
             // expose any that leak in.
             h.bitsPerPixel = 1, h.encoding = 0, h.xMax = 2, h.yMax = 1, h.bytesPerLine = 2;
             return h;
         }(),
         {0xA0, 0xFF, 0x5F, 0xFF},
         false,
         3,
         2,
         {0xFFFFFFFF, 0x000000FF, 0xFFFFFFFF, 0x000000FF, 0xFFFFFFFF, 0x000000FF}},
        {"a width of 0",
         [] {
             pcx_header h;
             // 4 - 5 + 1 is 0, which is accepted with a non-null result; a width of -1 is among
             // the refusals in the next test.
             h.xMin = 5, h.xMax = 4, h.planes = 3;
             return h;
         }(),
         {1, 2, 3},
         false,
         0,
         1,
         {}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        decoded d;
        decode(d, pcx_file(c.h, c.data, c.endPalette));
        ASSERT_NE(d.pixels, nullptr);
        // The sizes must match before the loop, which computes its coordinates from the expected
        // ones.
        ASSERT_EQ(d.width, c.width);
        ASSERT_EQ(d.height, c.height);
        // With a width of 0 the body never runs, so neither the remainder nor the division by
        // c.width is evaluated.
        for (int32_t i = 0; i < c.width * c.height; i++)
            EXPECT_EQ(d.at(i % c.width, i / c.width), c.pixels[size_t(i)]) << "pixel " << i;
    }
}

TEST_F(Pcx, RefusalsLogWhyAndGiveNoPixels) {
    auto with = [](auto change) {
        pcx_header h;
        h.planes = 3;
        change(h);
        return pcx_file(h, {0xC1, 1, 2, 3});
    };
    std::vector<uint8_t> pal8 = read_bytes(fixture_path("pcx/c15_pal8.pcx"));
    std::vector<uint8_t> unmarked = pal8;
    unmarked[unmarked.size() - 769] = 11;
    std::vector<uint8_t> truncated = read_bytes(fixture_path("pcx/rgb_24.pcx"));
    truncated.resize(400);
    std::vector<uint8_t> header_only8 = with([](pcx_header &h) { h.planes = 1; });
    header_only8.resize(128);

    struct {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *message; // a WARN entry; "Failed to load PCX: ..." for thrown errors
    } cases[] = {
        {"manufacturer", with([](pcx_header &h) { h.manufacturer = 11; }), "Not a PCX file"},
        {"version 1", with([](pcx_header &h) { h.version = 1; }), "Unsupported PCX version: 1"},
        {"version 4", with([](pcx_header &h) { h.version = 4; }), "Unsupported PCX version: 4"},
        {"version 6", with([](pcx_header &h) { h.version = 6; }), "Unsupported PCX version: 6"},
        {"bits per pixel", with([](pcx_header &h) { h.bitsPerPixel = 3; }),
         "Unsupported PCX bits per pixel: 3"},
        {"x max before x min", with([](pcx_header &h) { h.xMin = 10, h.xMax = 8; }),
         "Invalid image dimensions: (10, 0) - (8, 0)"},
        {"65536 rows", with([](pcx_header &h) { h.yMax = 65535; }),
         "Invalid image dimensions: (0, 0) - (0, 65535)"},
        {"16 bits", with([](pcx_header &h) { h.planes = 2; }), "Unsupported PCX bit depth: 16"},
        {"no planes", with([](pcx_header &h) { h.planes = 0; }), "Unsupported PCX bit depth: 0"},
        {"4 GiB of pixels", with([](pcx_header &h) { h.xMax = h.yMax = 65534; }),
         "Image too large (65535 x 65535)"},
        {"just over 2 GiB", with([](pcx_header &h) { h.xMax = 65534, h.yMax = 8192; }),
         "Image too large (65535 x 8193)"},
        // 12000 rows of 36000 bytes need 572 bytes a row at least; 4 bytes follow the header.
        {"rows the data cannot hold", with([](pcx_header &h) { h.xMax = h.yMax = 11999; }),
         "Failed to load PCX: the header declares more pixels than the data can hold"},
        {"short header", std::vector<uint8_t>(pal8.begin(), pal8.begin() + 20),
         "Failed to load PCX: Failed to read 48 byte(s) from position 16 of 20"},
        {"no palette marker", unmarked, "PCX palette marker not present in file"},
        {"too short for a palette", header_only8,
         "Failed to load PCX: Failed to seek to position -641 of 128"},
        {"truncated in the image data", truncated,
         "Failed to load PCX: Failed to read 1 byte(s) from position 400 of 400"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        expect_refusal(c.bytes, c.message, "Failed to load PCX: ");
    }
}

TEST_F(Pcx, InvalidArguments) {
    int32_t x, y, components;
    uint8_t byte = 10;
    // The three calls pass different sizes, 128, 0 and 1, so the checks below can tell their log
    // entries apart.
    std::string log = logged([&] {
        EXPECT_EQ(pcx_load_memory(nullptr, 128, &x, &y, &components), nullptr);
        EXPECT_EQ(pcx_load_memory(&byte, 0, &x, &y, &components), nullptr);
        EXPECT_EQ(pcx_load_memory(&byte, 1, nullptr, &y, &components), nullptr);
    });
    EXPECT_NE(log.find("WARN libzv-image "), std::string::npos);
    EXPECT_NE(log.find(": Invalid parameters: in_data=" + pointer_text(nullptr) +
                       ", in_dataSize=128, out_x=" + pointer_text(&x)),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(", in_dataSize=0, out_x=" + pointer_text(&x)), std::string::npos) << log;
    EXPECT_NE(log.find(", in_dataSize=1, out_x=" + pointer_text(nullptr) + ", out_y=" + pointer_text(&y)),
              std::string::npos)
        << log;
}

TEST_F(Pcx, FilesThatCannotBeRead) {
    std::string missing = std::string(testing::TempDir()) + "no-such-image.pcx";
    // The process id keeps test processes running at the same time from sharing, and removing, one
    // file.
    std::string empty = std::string(testing::TempDir()) + "empty.pcx." + std::to_string(getpid());
    std::string directory = testing::TempDir();
    std::fclose(std::fopen(empty.c_str(), "wb"));
    int32_t x, y, components;
    std::string log = logged([&] {
        EXPECT_EQ(pcx_load_file(missing.c_str(), &x, &y, &components), nullptr);
        EXPECT_EQ(pcx_load_file("", &x, &y, &components), nullptr);
        EXPECT_EQ(pcx_load_file(nullptr, &x, &y, &components), nullptr);
        EXPECT_EQ(pcx_load_file(empty.c_str(), &x, &y, nullptr), nullptr);
        EXPECT_EQ(pcx_load_file(empty.c_str(), &x, &y, &components), nullptr);
        // A directory opens and seeks to its end, but has no length to read.
        EXPECT_EQ(pcx_load_file(directory.c_str(), &x, &y, &components), nullptr);
    });
    std::remove(empty.c_str());
    EXPECT_TRUE(has_entry(log, "WARN", "Failed to open " + missing)) << log;
    EXPECT_TRUE(has_entry(log, "WARN", "Invalid parameters")) << log;
    EXPECT_TRUE(has_entry(log, "WARN", "Failed to get length of " + directory)) << log;
    EXPECT_NE(log.find(", in_dataSize=0, "), std::string::npos) << log; // the empty file reaches the decoder
}

TEST(PcxParts, ErrorsOfPalettesAndReaders) {
    // Returns the text of a decoder_error, or a placeholder that matches no expected message if
    // nothing is thrown. Other exception types pass through and fail the test.
    auto message_of = [](auto f) {
        try {
            f();
        } catch (const decoder_error &e) {
            return std::string(e.what());
        }
        return std::string("(nothing thrown)");
    };
    PCXImage::Palette palette;
    // Sixteen 3-byte colours, the size of a header map; the 47 below is one byte short of it and
    // the seek to 49 one past its end.
    uint8_t map[48] = {};
    PCXImage::Stream stream(map, sizeof map);
    PCXImage::ByteReader bytes(stream, true);
    EXPECT_EQ(message_of([&] { palette.LoadFromEGAPalette(PCXImage::Palette::EGAPalette(3)); }),
              "Unsupported EGAPalette type: 3");
    EXPECT_EQ(message_of([&] { palette.LoadFromColorMap(map, 47); }),
              "Trying to read an unsupported palette size (47) from a header ColorMap");
    EXPECT_EQ(message_of([&] { palette.LoadFromStream(stream, 15); }), "Unsupported palette size: 15");
    EXPECT_EQ(message_of([&] { palette.Resize(3); }), "Unsupported palette size: 3");
    // The constructor itself rejects the depth, so creating the temporary is enough and no index
    // is read.
    EXPECT_EQ(message_of([&] { PCXImage::IndexReader(bytes, 3); }),
              "bitsPerPixel must be 1, 2, 4 or 8. Got: 3");
    EXPECT_EQ(message_of([&] { stream.Seek(49); }), "Failed to seek to position 49 of 48");
}

} // namespace
