#include "parts/video/image/curico/curico.h"

#include "tests/support/decoder_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace decoder_fixtures;

namespace {

// A pointer as the C library's %p writes it, as the decoders' log does: "(nil)" and "0x..." with
// glibc, sixteen hex digits on Windows.
std::string pointer_text(const void *p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// A device-independent bitmap: the 40-byte header (height doubled for the mask), then the palette,
// colour rows and mask rows exactly as given.
std::vector<uint8_t> dib(int32_t width, int32_t height, uint16_t bitCount, const std::vector<uint8_t> &rest) {
    byte_builder b;
    b.u32(40).u32(uint32_t(width)).u32(uint32_t(height * 2)).u16(1).u16(bitCount).u32(0).u32(0);
    b.u32(0).u32(0).u32(0).u32(0).append(rest);
    return b.bytes;
}

// A one-pixel 24-bit bitmap: blue, green, red, padding, and a clear mask row.
const std::vector<uint8_t> one_pixel = dib(1, 1, 24, {0x30, 0x20, 0x10, 0, 0, 0, 0, 0});

struct dir_entry {
    uint8_t width, height, colorCount;
    uint32_t bytesInRes;
    const std::vector<uint8_t> *data; // null: the data of the entry before
};

// An icon (type 1) or cursor (type 2) file; the entries' data follow the directory in order.
std::vector<uint8_t> icon_file(const std::vector<dir_entry> &entries, uint16_t type = 1) {
    byte_builder b;
    b.u16(0).u16(type).u16(uint16_t(entries.size()));
    uint32_t offset = uint32_t(6 + 16 * entries.size()), last = offset;
    std::vector<uint8_t> data;
    for (const dir_entry &e : entries) {
        if (e.data) last = offset;
        b.u8(e.width).u8(e.height).u8(e.colorCount).u8(0).u16(1).u16(32).u32(e.bytesInRes).u32(last);
        if (e.data) {
            data.insert(data.end(), e.data->begin(), e.data->end());
            offset += uint32_t(e.data->size());
        }
    }
    return b.append(data).bytes;
}

std::vector<uint8_t> icon_of(const std::vector<uint8_t> &image) {
    return icon_file({{1, 1, 0, uint32_t(image.size()), &image}});
}

struct CurIco : DecoderTest<curico_load_memory, curico_load_file> {};

TEST_F(CurIco, DecodesFilesOfOtherEncodersToTheirSourcePixels) {
    expect_fixtures_decode({
        {"ico/mono_netpbm.ico", "ico/mono_netpbm.pam"}, // 1 bit, odd width
        {"ico/c15_netpbm.ico", "ico/c15_netpbm.pam"},   // 4 bits, a transparent corner
        {"ico/c200_netpbm.ico", "ico/c200_netpbm.pam"}, // 8 bits, 11 wide: padded rows and mask
        {"ico/rgba32.ico", "ico/rgba32.pam"},           // 32 bits with their own alpha
        {"ico/rgba_png.ico", "ico/rgba_png.pam"},       // an embedded PNG
    });
}

TEST_F(CurIco, EntryChoice) {
    struct {
        const char *what;
        std::vector<dir_entry> entries;  // width, height, colour count, data size
        std::vector<std::string> choice; // the log's account of the choice
    } cases[] = {
        {"the largest 256 x 256 entry of 8 bits or more",
         {{16, 16, 16, 100, &one_pixel}, {32, 32, 0, 300, nullptr}, {0, 0, 0, 500, nullptr}},
         {"Attempt 1: entry 2 is better than 0", "Selected index = 2"}},
        {"else the largest entry of 8 bits or more",
         {{16, 16, 16, 100, &one_pixel}, {32, 32, 0, 300, nullptr}, {48, 48, 0, 200, nullptr}},
         {"Attempt 2: entry 1 is better than 0", "Selected index = 1"}},
        {"else the largest entry, the later one of equals",
         {{16, 16, 16, 100, &one_pixel}, {32, 32, 16, 300, nullptr}, {32, 32, 16, 300, nullptr}},
         {"Selecting image with largest bytesInRes", "Attempt 3: entry 0 is better than 0",
          "Attempt 3: entry 1 is better than 0", "Attempt 3: entry 2 is better than 1",
          "Selected index = 2"}},
        {"candidates smaller than entry 0 lose to it",
         {{32, 32, 16, 900, &one_pixel}, {0, 0, 0, 500, nullptr}, {48, 48, 0, 600, nullptr}},
         {"Selecting image with largest bytesInRes", "Attempt 3: entry 0 is better than 0",
          "Selected index = 0"}},
        {"a candidate entry 0 replaces itself",
         {{0, 0, 0, 500, &one_pixel}, {0, 0, 0, 400, nullptr}},
         {"Attempt 1: entry 0 is better than 0", "Selected index = 0"}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        decoded d;
        std::string log = decode(d, icon_file(c.entries));
        EXPECT_NE(d.pixels, nullptr);
        std::vector<std::string> choice;
        for (const auto &e : entries(log))
            if (e.message.rfind("Attempt ", 0) == 0 || e.message.rfind("Selecting ", 0) == 0 ||
                e.message.rfind("Selected ", 0) == 0)
                choice.push_back(e.message.substr(0, e.message.find(',')));
        EXPECT_EQ(choice, c.choice) << log;
    }
}

TEST_F(CurIco, AnEncodersSmall256EntryLosesToTheFirstEntry) {
    // ImageMagick's 16, 32 and 256 pixel entries of one flat colour: the 256 x 256 PNG is the smallest
    // data, so the 32 x 32 bitmap is chosen.
    decoded d;
    std::string log = decode(d, read_bytes(fixture_path("ico/sizes.ico")));
    EXPECT_TRUE(has_entry(log, "INFO", "Attempt 2: entry 1 is better than 0")) << log;
    ASSERT_NE(d.pixels, nullptr);
    ASSERT_EQ(d.width, 32);
    ASSERT_EQ(d.height, 32);
    for (int32_t y = 0; y < 32; y++)
        for (int32_t x = 0; x < 32; x++) ASSERT_EQ(d.at(x, y), 0x3366CCFFu) << x << ", " << y;
}

TEST_F(CurIco, CursorsDecodeLikeIcons) {
    std::vector<uint8_t> bytes = read_bytes(fixture_path("ico/c15_netpbm.ico"));
    bytes[2] = 2;
    bytes[10] = 3, bytes[12] = 4; // a hot spot in place of planes and bit count
    decoded d;
    std::string log = decode(d, bytes);
    EXPECT_TRUE(has_entry(log, "INFO", "Type = 2, count = 1")) << log;
    expect_pixels(d, read_netpbm(fixture_path("ico/c15_netpbm.pam")));
}

TEST_F(CurIco, TheMaskAppliesToRowsAsStoredBeforeTheFlip) {
    // 32 x 32, 24 bits; stored row r is the colour (r, 2r, 3r). Only the first bit of the last mask
    // row is set: the last stored row is the top row.
    byte_builder rest;
    for (uint32_t r = 0; r < 32; r++)
        for (int x = 0; x < 32; x++) rest.u8(3 * r).u8(2 * r).u8(r);
    for (int r = 0; r < 32; r++) rest.u32(r == 31 ? 0x80 : 0);
    decoded d;
    decode(d, icon_of(dib(32, 32, 24, rest.bytes)));
    ASSERT_NE(d.pixels, nullptr);
    for (int32_t y = 0; y < 32; y++)
        for (int32_t x = 0; x < 32; x++) {
            uint32_t r = uint32_t(31 - y);
            uint32_t alpha = x == 0 && y == 0 ? 0 : 0xFF;
            ASSERT_EQ(d.at(x, y), r << 24 | 2 * r << 16 | 3 * r << 8 | alpha) << x << ", " << y;
        }
}

TEST_F(CurIco, ThirtyTwoBitPixelsKeepTheirAlphaAndNeedNoMask) {
    // 2 x 2: the mask that would follow is missing, and a set mask bit would not matter anyway.
    std::vector<uint8_t> rows = {1, 2, 3, 0xFF, 4, 5, 6, 0x80, 7, 8, 9, 0x00, 10, 11, 12, 0x01};
    decoded d;
    decode(d, icon_of(dib(2, 2, 32, rows)));
    ASSERT_NE(d.pixels, nullptr);
    EXPECT_EQ(d.at(0, 0), 0x09080700u);
    EXPECT_EQ(d.at(1, 0), 0x0C0B0A01u);
    EXPECT_EQ(d.at(0, 1), 0x030201FFu);
    EXPECT_EQ(d.at(1, 1), 0x06050480u);
    rows.insert(rows.end(), 8, 0xFF); // a mask marking everything transparent
    decoded masked;
    decode(masked, icon_of(dib(2, 2, 32, rows)));
    ASSERT_NE(masked.pixels, nullptr);
    EXPECT_EQ(masked.at(0, 1), 0x030201FFu);
}

TEST_F(CurIco, PackedPixelFormats) {
    struct {
        uint16_t bitCount, value;
        uint32_t rgba;
    } cases[] = {
        {16, 0xF800, 0xFF0000FF}, // 5-6-5 red
        {16, 0x07E0, 0x00FF00FF}, {16, 0x001F, 0x0000FFFF},
        {16, 0x8410, 0x848284FF}, // halves widen with their top bits repeated
        {15, 0x7C00, 0xFF0000FF}, // 5-5-5 red
        {15, 0x03E0, 0x00FF00FF}, {15, 0x4210, 0x848484FF},
        {15, 0x8000, 0x000000FF}, // the top bit is unused
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitCount << " bits, " << std::hex << c.value);
        decoded d;
        decode(d,
               icon_of(dib(1, 1, c.bitCount, {uint8_t(c.value), uint8_t(c.value >> 8), 0, 0, 0, 0, 0, 0})));
        ASSERT_NE(d.pixels, nullptr);
        EXPECT_EQ(d.at(0, 0), c.rgba);
    }
}

TEST_F(CurIco, RefusalsLogWhyAndGiveNoPixels) {
    auto header = [](uint16_t reserved, uint16_t type, uint16_t count) {
        return byte_builder().u16(reserved).u16(type).u16(count).fill(16, 0).bytes;
    };
    std::vector<uint8_t> unknown = byte_builder().u32(0x12345678).fill(36, 0).bytes;
    std::vector<uint8_t> far = icon_of(one_pixel);
    far[18] = 0xE8, far[19] = 0x03; // offset 1000
    // 4 x 4, 24 bits: rows of 12 bytes and mask rows of 4 from offset 62, 126 bytes in all.
    std::vector<uint8_t> full = icon_of(dib(4, 4, 24, std::vector<uint8_t>(64, 0)));
    std::vector<uint8_t> half_rows(full.begin(), full.begin() + 86),
        no_mask(full.begin(), full.begin() + 110);
    std::vector<uint8_t> short_palette = icon_of(dib(1, 1, 8, std::vector<uint8_t>(10, 0)));
    // A PNG signature and the start of a header chunk for 70000 x 1 pixels.
    std::vector<uint8_t> huge_png =
        icon_of(byte_builder()
                    .append({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'})
                    .append({0, 1, 0x11, 0x70, 0, 0, 0, 1, 8, 6, 0, 0, 0, 0, 0, 0, 0})
                    .bytes);

    struct {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *message; // a WARN entry; "Failed to load ICO/CUR: ..." for thrown errors
    } cases[] = {
        {"reserved field", header(1, 1, 1), "Not an ICO/CUR file"},
        {"type 3", header(0, 3, 1), "Not an ICO/CUR file"},
        {"no entries", header(0, 1, 0), "Not an ICO/CUR file"},
        {"short header",
         {0, 0, 1, 0, 1},
         "Failed to load ICO/CUR: Failed to read 2 byte(s) from position 4 of 5"},
        {"short directory", header(0, 1, 2),
         "Failed to load ICO/CUR: Failed to read 1 byte(s) from position 22 of 22"},
        {"data beyond the end", far, "Failed to load ICO/CUR: Failed to seek to position 1000 of 70"},
        {"unknown image format", icon_of(unknown), "Unknown image format: 0x12345678"},
        {"width 0", icon_of(dib(0, 1, 24, std::vector<uint8_t>(8, 0))), "Invalid image properties"},
        {"no row beside the mask", icon_of(dib(1, 0, 24, std::vector<uint8_t>(8, 0))),
         "Invalid image properties"},
        {"2 bits", icon_of(dib(1, 1, 2, std::vector<uint8_t>(32, 0))), "Unknown pixel format: 2"},
        {"65536 wide", icon_of(dib(65536, 1, 1, {})), "Image too large (65536 x 1)"},
        {"just over 2 GiB", icon_of(dib(65535, 8193, 1, {})), "Image too large (65535 x 8193)"},
        {"a negative width at its extreme", icon_of(dib(INT32_MIN, 1, 1, {})),
         "Image too large (2147483648 x 1)"},
        {"a PNG too large", huge_png, "Image too large (70000 x 1)"},
        {"palette beyond the end", short_palette,
         "Failed to load ICO/CUR: Failed to read 1024 byte(s) from position 62 of 72"},
        {"rows beyond the end", half_rows,
         "Bitmap rows or mask extend past the end of the data (126 bytes needed, 86 given)"},
        {"mask beyond the end", no_mask,
         "Bitmap rows or mask extend past the end of the data (126 bytes needed, 110 given)"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        expect_refusal(c.bytes, c.message, "Failed to load ICO/CUR: ");
    }
}

TEST_F(CurIco, APNGThatFailsToDecodeIsReportedAtInfo) {
    std::vector<uint8_t> truncated = read_bytes(fixture_path("ico/rgba_png.ico"));
    truncated.erase(truncated.end() - 40, truncated.end());
    // A chunk that claims 2 GiB, which stb_image would allocate before reading it.
    std::vector<uint8_t> huge_chunk = read_bytes(fixture_path("ico/rgba_png.ico"));
    size_t idat = std::string(huge_chunk.begin(), huge_chunk.end()).find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    huge_chunk[idat - 4] = 0x7F;

    for (auto &bytes : {truncated, huge_chunk}) {
        decoded d;
        std::string log = decode(d, bytes);
        EXPECT_EQ(d.pixels, nullptr);
        EXPECT_TRUE(has_entry(log, "INFO", "Loading PNG image")) << log;
        bool reported = false;
        for (const auto &e : entries(log))
            reported |= e.level == "INFO" && e.message.rfind("Failed to load PNG: ", 0) == 0;
        EXPECT_TRUE(reported) << log;
        EXPECT_EQ(log.find(" WARN "), std::string::npos) << log;
    }
}

TEST_F(CurIco, EntryPointsRefuseMissingInput) {
    int32_t x, y, components;
    std::string missing = std::string(testing::TempDir()) + "no-such-icon.ico";
    std::string log = logged([&] {
        EXPECT_EQ(curico_load_memory(nullptr, 6, &x, &y, &components), nullptr);
        EXPECT_EQ(curico_load_file(missing.c_str(), &x, &y, &components), nullptr);
    });
    EXPECT_NE(log.find(": Invalid parameters: in_data=" + pointer_text(nullptr) +
                       ", in_dataSize=6, out_x=" + pointer_text(&x)),
              std::string::npos)
        << log;
    EXPECT_TRUE(has_entry(log, "WARN", "Failed to open " + missing)) << log;
}

} // namespace
