// The image loader's front end: targets by mode, requirement keywords, the decoder chain on files and on
// memory, the 32-bit and 8-bit results, and the log lines that explain a refusal.
#include "libzv/display/hardware_images.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/src/logging/logging.h"
#include "libzv/src/process/filepath.h"
#include "libzv/src/strings/zvs.h"
#include "libzv/video/images.h"
#include "libzv/video/palettes.h"
#include "libzv/video/pixels.h"
#include "parts/video/image/image.h"
#include "tests/support/decoder_fixtures.h"
#include "tests/support/runtime_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using decoder_fixtures::DecoderLog;
using decoder_fixtures::fixture_path;
using decoder_fixtures::read_bytes;

// Not named LoadImage: on Windows that is a macro of <windows.h>, which <GL/freeglut.h> brings into a
// batch of test sources compiled together.
struct ImageLoading : RuntimeScreen {
    std::string dir;
    std::string log;

    void SetUp() override {
        RuntimeScreen::SetUp();
        screen_image(16, 16); // a 32-bit destination, as the tool has
        char pattern[] = "/tmp/zv-loadimage-XXXXXX";
        dir = mkdtemp(pattern);
        setenv("ZORVIK_LOG_HANDLERS", "console", 1);
        setenv("ZORVIK_LOG_SCOPES", "libzv-image", 1);
        setenv("ZORVIK_LOG_LEVEL", "trace", 1);
        libzv_log_reset_for_tests();
        libzv_log_init();
    }
    void TearDown() override {
        for (const char *v : {"ZORVIK_LOG_HANDLERS", "ZORVIK_LOG_SCOPES", "ZORVIK_LOG_LEVEL"}) unsetenv(v);
        libzv_log_reset_for_tests();
        libzv_log_init();
        std::error_code failed;
        std::filesystem::remove_all(dir, failed);
        EXPECT_FALSE(failed) << failed.message();
        RuntimeScreen::TearDown();
    }

    std::string write_file(const std::string &name, const std::string &bytes) {
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Loads with the log captured into `log`.
    int32_t load(const std::string &name, int32_t mode, const char *requirements, int32_t passed) {
        zvs *n = zvs_new_txt_len(name.data(), int32_t(name.size()));
        zvs *r = zvs_new_txt(requirements ? requirements : "");
        testing::internal::CaptureStderr();
        int32_t h = func__loadimage(n, mode, r, passed);
        log = testing::internal::GetCapturedStderr();
        return h;
    }
    bool logged(const char *level, const std::string &message) const {
        return DecoderLog::has_entry(log, level, message);
    }
    // The bytes give no image, from memory and from a file, with that WARN line, before stb_image sets a
    // size.
    void expect_refused(const char *what, const std::string &bytes, const std::string &warning) {
        for (bool from_memory : {true, false}) {
            int32_t h = from_memory ? load(bytes, 32, "MEMORY", 3)
                                    : load(write_file("hostile", bytes), 32, nullptr, 1);
            EXPECT_EQ(h, -1) << what;
            EXPECT_TRUE(logged("WARN", warning)) << what << "\n" << log;
            EXPECT_TRUE(logged("INFO", "Image dimensions (stb_image) = (0, 0)")) << what << "\n" << log;
        }
    }
    static uint32_t cell(int32_t handle, int32_t x, int32_t y) {
        const img_struct &im = img[-handle];
        return reinterpret_cast<const uint32_t *>(im.pixels)[y * im.width + x];
    }
};

// A binary PPM of width x height pixels from 0xRRGGBB values.
std::string ppm(int width, int height, const std::vector<uint32_t> &rgb) {
    std::string s = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (uint32_t v : rgb) s += char(v >> 16), s += char(v >> 8), s += char(v);
    return s;
}

const char *red_svg = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='3'>"
                      "<rect x='0' y='0' width='2' height='3' fill='#ff0000'/></svg>";

TEST_F(ImageLoading, APngBecomesA32BitImageInTheRuntimesColourOrder) {
    int32_t h = load(fixture_path("loader/rgba3x2.png"), 32, nullptr, 1);
    ASSERT_LT(h, -1) << log;
    EXPECT_EQ(img[-h].width, 3);
    EXPECT_EQ(img[-h].height, 2);
    EXPECT_EQ(img[-h].mode, 32);
    EXPECT_EQ(img[-h].flags, IMG_FREE_PIXELS);
    const uint32_t expected[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80102030, 0xFFFFFFFF, 0};
    for (int i = 0; i < 6; i++) EXPECT_EQ(cell(h, i % 3, i / 3), expected[i]) << i;
    // As the tool reads it: the loaded image as the source, pixel by pixel.
    sub__source(h);
    EXPECT_EQ(func_point(0, 0, 1), 4294901760.0); // 0xFFFF0000, opaque red
    EXPECT_EQ(func_point(0, 1, 1), double(0x80102030));
    EXPECT_EQ(func_point(3, 0, 1), -1.0);
    sub__source(0);
    EXPECT_TRUE(logged("INFO", "bpp = 32, passed = 0x1")) << log;
    // The name as the platform writes it (backslashes on Windows).
    EXPECT_TRUE(logged("INFO", "Loading image from file " +
                                   filepath_fix_directory(fixture_path("loader/rgba3x2.png"))))
        << log;
    EXPECT_TRUE(logged("INFO", "Image dimensions (stb_image) = (3, 2)")) << log;
    EXPECT_TRUE(logged("INFO", "Entering 32bpp path")) << log;
    EXPECT_TRUE(logged("INFO", "Returning handle value = " + std::to_string(h))) << log;
    EXPECT_EQ(log.find("tq_pcx"), std::string::npos) << "the chain stops at the first success";
    EXPECT_EQ(new_error.load(), 0);
    sub__freeimage(h, 1);
    EXPECT_EQ(new_error.load(), 0);
}

TEST_F(ImageLoading, EveryDecoderOfTheChainIsReachedWhateverTheName) {
    // PCX content behind a .png name, QOI, and an icon: each goes through the chain until one accepts it.
    struct Case {
        const char *fixture, *as, *label;
    } const cases[] = {
        {"pcx/rgb_24.pcx", "picture.png", "tq_pcx"},
        {"loader/rgba3x2.qoi", "pixels.qoi", "qoi"},
        {"ico/rgba32.ico", "icon.bmp", "tq_curico"},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes = read_bytes(fixture_path(c.fixture));
        std::string path = write_file(c.as, std::string(bytes.begin(), bytes.end()));
        int32_t h = load(path, 32, nullptr, 1);
        ASSERT_LT(h, -1) << c.fixture << log;
        EXPECT_TRUE(logged("INFO", "Image dimensions (stb_image) = (0, 0)")) << log;
        std::string dims = std::string("Image dimensions (") + c.label + ") = (" +
                           std::to_string(img[-h].width) + ", " + std::to_string(img[-h].height) + ")";
        EXPECT_TRUE(logged("INFO", dims)) << log;
    }
    int32_t q = load(fixture_path("loader/rgba3x2.qoi"), 32, nullptr, 1);
    EXPECT_EQ(cell(q, 0, 1), 0x80102030u);
}

TEST_F(ImageLoading, GrayscaleLoadsWithAWarning) {
    for (const char *name : {"loader/gray2x2.png", "loader/graya2x2.png"}) {
        int32_t h = load(fixture_path(name), 32, nullptr, 1);
        ASSERT_LT(h, -1) << log;
        EXPECT_EQ(cell(h, 1, 0) & 0xFFFFFF, 0x555555u);
        EXPECT_TRUE(logged("WARN", "Condition (compOut > 2) failed")) << log;
    }
    int32_t rgb = load(fixture_path("loader/rgba3x2.png"), 32, nullptr, 1);
    EXPECT_LT(rgb, -1);
    EXPECT_FALSE(logged("WARN", "Condition (compOut > 2) failed")) << log;
}

TEST_F(ImageLoading, SixteenBitPnmKeepsTheHighByteOfEachSample) {
    std::string p6 = "P6\n2 1\n65535\n";
    p6 += std::string("\x0A\x0B\x14\x15\x1E\x1F\xF0\x01\x80\xFF\x00\xFF", 12);
    std::string p5 = "P5\n2 1\n1000\n";
    p5 += std::string("\x03\xE8\x01\xF4", 4);
    int32_t h = load(write_file("deep.ppm", p6), 32, nullptr, 1);
    ASSERT_LT(h, -1) << log;
    EXPECT_EQ(cell(h, 0, 0), 0xFF0A141Eu);
    EXPECT_EQ(cell(h, 1, 0), 0xFFF08000u);
    h = load(write_file("deep.pgm", p5), 32, nullptr, 1);
    ASSERT_LT(h, -1) << log;
    EXPECT_EQ(cell(h, 0, 0), 0xFF030303u);
    EXPECT_EQ(cell(h, 1, 0), 0xFF010101u);
    // The same bytes from memory.
    h = load(p6, 32, "MEMORY", 3);
    ASSERT_LT(h, -1) << log;
    EXPECT_EQ(cell(h, 0, 0), 0xFF0A141Eu);
}

TEST_F(ImageLoading, APngChunkClaimingMoreThanTheDataIsRefusedBeforeDecoding) {
    // Signature, then an IHDR chunk whose length says 2 GiB: nothing may be allocated for it.
    std::string png("\x89PNG\r\n\x1a\n\x7f\xff\xff\xf0IHDR\0\0\0\x03\0\0\0\x02\x08\x06\0\0\0", 29);
    for (bool from_memory : {true, false}) {
        int32_t h =
            from_memory ? load(png, 32, "MEMORY", 3) : load(write_file("claim.png", png), 32, nullptr, 1);
        EXPECT_EQ(h, -1);
        EXPECT_TRUE(logged("WARN", "Failed to load PNG: a chunk runs past the end of the data")) << log;
    }
    EXPECT_EQ(new_error.load(), 0);
}

TEST_F(ImageLoading, AnEmptyPngDataChunkBeforeTheDataIsSkipped) {
    // An IDAT chunk of length 0 right after the header: stb_image copies nothing into a buffer it has
    // not allocated yet, and the real data chunk that follows decodes as usual.
    std::vector<uint8_t> bytes = read_bytes(fixture_path("loader/rgba3x2.png"));
    std::string png(bytes.begin(), bytes.end());
    ASSERT_EQ(png.compare(12, 4, "IHDR"), 0);
    png.insert(8 + 25, std::string("\0\0\0\0IDAT\x35\xaf\x06\x1e", 12));
    int32_t h = load(png, 32, "MEMORY", 3);
    ASSERT_LT(h, -1) << log;
    EXPECT_EQ(cell(h, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(cell(h, 0, 1), 0x80102030u);
}

// Big-endian fields for crafted files.
std::string be16(uint32_t v) {
    return {char(v >> 8), char(v)};
}
std::string be32(uint32_t v) {
    return be16(v >> 16) + be16(v & 0xFFFF);
}

const std::string hdr_head = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 16\n";

// A fuzzer's JPEG whose Huffman table counts add up to 431: stb_image would write past its tables.
const char *dht_431_base64 =
    "/9j/4AAQSjdGSUYAAQEAAAEAAQAA/9sAQwADAgIDAgIDAwMDBAMDBAUABQUEBAUKBwcGCAwKDBEOCwsQAzoAAAAAAAAWEBETFBUVFQwP"
    "FxgWFBgSFBUU/8AACwgAKAA0AQERAP/EABgAAQEAAAAAAAAAAAAAX0fMPH+MMOUKCC66QVFhcAkXN7S0tLS0tLS0tLS0tLS0tLS0tLS0"
    "tIADw9KldkZPUk1BVD0zMi1iaXRfcmxlX9k=";

std::string base64_decode(const std::string &text) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char ch : text) {
        const char *digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char *at = strchr(digits, ch);
        if (ch == '=' || !at) break;
        bits = bits << 6 | uint32_t(at - digits);
        if ((count += 6) >= 8) out += char(bits >> (count -= 8));
    }
    return out;
}

// JPEG pieces: a segment, Huffman and quantisation tables, a one-component frame and scan.
std::string segment(uint8_t marker, const std::string &payload) {
    return std::string{'\xFF', char(marker)} + be16(uint32_t(payload.size() + 2)) + payload;
}
std::string huffman_table(int table, const std::string &counts, const std::string &symbols) {
    return segment(0xC4, char(table) + counts + symbols);
}
// A table of one code, one bit long, for the symbol.
std::string one_code_table(int table, char symbol) {
    return huffman_table(table, std::string(1, '\x01') + std::string(15, '\0'), std::string(1, symbol));
}
std::string quantisation_table(uint8_t value) {
    return segment(0xDB, std::string(1, '\0') + std::string(64, char(value)));
}
std::string jpeg_frame(uint8_t marker, int width, int height) {
    return segment(marker, "\x08" + be16(uint32_t(height)) + be16(uint32_t(width)) +
                               std::string("\x01\x01\x11\x00", 4));
}
std::string jpeg_scan(uint8_t spectral_start = 0, uint8_t spectral_end = 63, uint8_t approximation = 0) {
    return segment(0xDA, std::string{'\x01', '\x01', '\x00', char(spectral_start), char(spectral_end),
                                     char(approximation)});
}
const std::string soi("\xFF\xD8", 2), eoi("\xFF\xD9", 2);
// Tables enough for a one-component scan: quantisation 0, DC 0 and AC 0.
const std::string jpeg_tables = quantisation_table(1) + one_code_table(0x00, 0) + one_code_table(0x10, 0);

TEST_F(ImageLoading, FilesStbImageWouldMishandleAreRefusedBeforeItSeesThem) {
    struct Case {
        const char *what;
        std::string bytes;
        const char *warning;
    } const cases[] = {
        {"JPEG table of 431 codes", base64_decode(dht_431_base64),
         "Failed to load JPEG: a Huffman table holds more than 256 codes"},
        {"JPEG AC table 3 of 4,080 codes",
         soi + huffman_table(0x13, std::string(16, '\xFF'), std::string(4080, '\x01')) + eoi,
         "Failed to load JPEG: a Huffman table holds more than 256 codes"},
        {"JPEG table whose symbols run past its segment",
         soi + segment(0xC4, std::string(16, '\0') + '\x05' + "\x01\x02\x03") + eoi,
         "Failed to load JPEG: a Huffman table runs past its segment"},
        {"JPEG table between scans",
         soi + jpeg_tables + jpeg_frame(0xC0, 1, 1) + jpeg_scan() +
             std::string("\x12\xFF\0\x34\xFF\xD3\x56", 7) + // entropy-coded data, a restart marker
             huffman_table(0x10, std::string(16, '\x20'), std::string(512, '\x01')) + eoi,
         "Failed to load JPEG: a Huffman table holds more than 256 codes"},
        {"JPEG scan without Huffman tables",
         soi + quantisation_table(1) + jpeg_frame(0xC0, 8, 8) + jpeg_scan() + std::string(4, '\0') + eoi,
         "Failed to load JPEG: a scan uses a Huffman table that no segment defines"},
        {"JPEG progressive AC scan without an AC table",
         soi + quantisation_table(1) + one_code_table(0x00, 0) + jpeg_frame(0xC2, 8, 8) + jpeg_scan(0, 0, 0) +
             std::string(1, '\0') + jpeg_scan(1, 63, 0) + eoi,
         "Failed to load JPEG: a scan uses a Huffman table that no segment defines"},
        {"JPEG scan without a quantisation table",
         soi + one_code_table(0x00, 0) + one_code_table(0x10, 0) + jpeg_frame(0xC0, 8, 8) + jpeg_scan() + eoi,
         "Failed to load JPEG: a component uses a quantisation table that no segment defines"},
        {"HDR ending inside a scanline", hdr_head + std::string("\x02\x02\x00\x10", 4),
         "Failed to load HDR: a scanline ends past the end of the file"},
        {"HDR literal run past the end", hdr_head + std::string("\x02\x02\x00\x10\x05\x01\x02", 7),
         "Failed to load HDR: a scanline ends past the end of the file"},
        {"HDR literal of length 0",
         hdr_head + std::string("\x02\x02\x00\x10\x00", 5) + std::string(60, '\x01'),
         "Failed to load HDR: a scanline holds a zero-length run"},
        {"HDR flat pixels, cut short", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 4\n\x01\x02",
         "Failed to load HDR: the pixels end past the end of the file"},
        {"HDR encoded, then flat pixels cut short",
         "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 8\n" + std::string("\x02\x02\x00\x08", 4) +
             std::string("\x88\x40\x88\x40\x88\x40\x88\x40", 8) + // four channels, a run of 8 each
             std::string("\x10\x20\x30\x40", 4),
         "Failed to load HDR: the pixels end past the end of the file"},
        {"PNM width of 11 digits", "P6\n99999999999 1\n255\n",
         "Failed to load PNM: a header number is larger than 2147483647"},
        {"PNM maximum value after a comment", "P5\n# c\n1 1\n2147483648\n\x01",
         "Failed to load PNM: a header number is larger than 2147483647"},
    };
    for (const Case &c : cases) expect_refused(c.what, c.bytes, c.warning);
    EXPECT_EQ(new_error.load(), 0);
}

TEST_F(ImageLoading, TheChecksLetThroughWhatStbImageHandles) {
    // Right at the limits of each check: nothing is refused by the loader, whatever stb_image decides.
    struct Case {
        const char *what;
        std::string bytes;
    } const cases[] = {
        {"JPEG table of 256 codes",
         soi + huffman_table(0x11, std::string(8, '\0') + std::string(8, '\x20'), std::string(256, '\x01')) +
             eoi},
        {"JPEG-like bytes in a comment",
         soi + segment(0xFE, std::string("\xFF\xC4\xFF\xFF\xFF\xFF", 6)) + eoi},
        {"JPEG progressive DC refinement without a DC table",
         soi + quantisation_table(1) + jpeg_frame(0xC2, 8, 8) + jpeg_scan(0, 0, 0x10) + eoi},
        {"PNM number of exactly 2147483647", "P5 2147483647 1 255\n"},
        {"HDR flat pixels, all there",
         "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 2\n" + std::string(8, '\x40')},
        {"HDR in another pixel format", "#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n-Y 1 +X 16\n\x02\x02\x00\x10"},
    };
    for (const Case &c : cases) {
        load(c.bytes, 32, "MEMORY", 3);
        for (const char *format : {"JPEG", "PNM", "HDR"})
            EXPECT_EQ(log.find(std::string("Failed to load ") + format + ":"), std::string::npos)
                << c.what << log;
    }
}

TEST_F(ImageLoading, CorruptJpegScansDecodeWithoutUndefinedBehaviour) {
    // DC table: one code of one bit for the category of 15-bit differences.
    std::string dc15 = one_code_table(0x00, 15);
    std::string sixteen_bit_quantisation = std::string(1, '\x10');
    for (int i = 0; i < 64; i++) sixteen_bit_quantisation += be16(65535);
    struct Case {
        const char *what;
        std::string bytes;
        int width, height;
    } const cases[] = {
        // Two blocks each adding 32767 to the DC predictor, dequantised by 65535: the second product
        // is beyond an int. Per block: 0, fifteen 1s, 0 (the end of the block); padded with 1s.
        {"DC values beyond an int",
         soi + segment(0xDB, sixteen_bit_quantisation) + jpeg_frame(0xC0, 16, 8) + dc15 +
             one_code_table(0x10, 0) + jpeg_scan() + std::string("\x7F\xFF\x00\x3F\xFF\x00\xBF", 7) + eoi,
         16, 8},
        // The scan's data ends while the decoder still takes AC codes from the bits it has.
        {"a scan shorter than its blocks",
         soi + quantisation_table(1) + jpeg_frame(0xC0, 8, 8) + dc15 +
             huffman_table(0x10, std::string("\x00\x02", 2) + std::string(14, '\0'), "\x07\x0E") +
             jpeg_scan() + std::string("\x40\x00\x60\x00", 4) + eoi,
         8, 8},
    };
    for (const Case &c : cases) {
        int32_t h = load(c.bytes, 32, "MEMORY", 3);
        ASSERT_LT(h, -1) << c.what << "\n" << log;
        EXPECT_EQ(img[-h].width, c.width) << c.what;
        EXPECT_EQ(img[-h].height, c.height) << c.what;
    }
}

TEST_F(ImageLoading, APngInflatingFarBeyondItsPixelsIsRefused) {
    // 8 KB whose data chunk inflates to 8 MiB for a 1 x 1 image: stb_image would grow its buffer as far
    // as the data goes (to gigabytes for larger files). Its allocations stop at what the header's size
    // can need, alone and inside an icon.
    std::vector<uint8_t> png = read_bytes(fixture_path("loader/inflates-8mib.png"));
    std::string bytes(png.begin(), png.end());
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; i++) s += char(v >> (8 * i));
        return s;
    };
    std::string icon = le(0, 2) + le(1, 2) + le(1, 2) + std::string("\x01\x01\0\0", 4) + le(1, 2) +
                       le(32, 2) + le(uint32_t(bytes.size()), 4) + le(22, 4) + bytes;
    for (const std::string &file : {bytes, icon}) {
        EXPECT_EQ(load(file, 32, "MEMORY", 3), -1) << log;
        EXPECT_EQ(load(write_file("bomb", file), 32, nullptr, 1), -1) << log;
    }
    EXPECT_EQ(new_error.load(), 0);
}

TEST_F(ImageLoading, ImagesOfSeveralMegabytesLoad) {
    // 1024 x 1100 pixels: stb_image's result alone is beyond the allocation cap of an image whose header
    // it cannot read, so the cap must come from this header's size.
    std::vector<uint32_t> rgb(1024 * 1100);
    for (size_t i = 0; i < rgb.size(); i++) rgb[i] = uint32_t(i * 0x010305u) & 0xFFFFFF;
    std::string big = ppm(1024, 1100, rgb);
    for (bool from_memory : {true, false}) {
        int32_t h =
            from_memory ? load(big, 32, "MEMORY", 3) : load(write_file("big.ppm", big), 32, nullptr, 1);
        ASSERT_LT(h, -1) << log;
        EXPECT_EQ(cell(h, 1023, 1099), 0xFF000000u | rgb.back()) << from_memory;
    }
}

// A Photoshop file of one row of width pixels: channels, depth, compression and the image data.
std::string psd(uint32_t width, uint16_t channels, uint16_t depth, uint16_t compression,
                const std::string &data) {
    return "8BPS" + be16(1) + std::string(6, '\0') + be16(channels) + be32(1) + be32(width) + be16(depth) +
           be16(3) + be32(0) + be32(0) + be32(0) + be16(compression) + data;
}

TEST_F(ImageLoading, PhotoshopFilesKeepTheirColoursWithinRange) {
    // Semi-transparent pixels are stored blended with white. Black at alpha 10 is below what the blend
    // can give: it stays black (stb_image's unclamped arithmetic makes it red 153). Grey 250 at alpha 128
    // is 245 unblended.
    std::string rgba = psd(3, 4, 8, 0, std::string("\x00\xFA\x10\x00\xFA\x20\x00\xFA\x30\x0A\x80\xFF", 12));
    // 16-bit samples, compressed: a literal of four bytes, a run of four, a literal of four. Each
    // sample keeps its high byte.
    std::string deep = psd(2, 3, 16, 1,
                           be16(5) + be16(3) + be16(5) + std::string("\x03\x12\x34\x56\x78", 5) +
                               std::string("\xFD\xAB", 2) + std::string("\x03\x9A\xBC\xDE\xF0", 5));
    struct Case {
        const char *what;
        std::string bytes;
        std::vector<uint32_t> pixels;
    } const cases[] = {
        {"8-bit with alpha", rgba, {0x0A000000, 0x80F5F5F5, 0xFF102030}},
        {"16-bit compressed", deep, {0xFF12AB9A, 0xFF56ABDE}},
    };
    for (const Case &c : cases) {
        for (bool from_memory : {true, false}) {
            int32_t h = from_memory ? load(c.bytes, 32, "MEMORY", 3)
                                    : load(write_file("layers.psd", c.bytes), 32, nullptr, 1);
            ASSERT_LT(h, -1) << c.what << "\n" << log;
            ASSERT_EQ(img[-h].width, int32_t(c.pixels.size())) << c.what;
            for (size_t x = 0; x < c.pixels.size(); x++)
                EXPECT_EQ(cell(h, int32_t(x), 0), c.pixels[x]) << c.what << " pixel " << x;
            EXPECT_TRUE(
                logged("INFO", "Image dimensions (stb_image) = (" + std::to_string(c.pixels.size()) + ", 1)"))
                << log;
        }
    }
}

// Little-endian fields, for GIF and TGA files.
std::string le16(uint32_t v) {
    return {char(v), char(v >> 8)};
}

// A GIF file: the canvas, a global colour table of two entries, then the blocks.
std::string gif(uint32_t width, uint32_t height, const std::string &blocks) {
    return "GIF89a" + le16(width) + le16(height) + std::string("\x80\0\0", 3) + std::string(6, '\0') + blocks;
}
// An image descriptor at (x, 0) without a colour table of its own, its code size and data sub-blocks.
std::string gif_image(uint32_t x, uint32_t width, uint32_t height, char code_size, const std::string &data) {
    return "," + le16(x) + le16(0) + le16(width) + le16(height) + '\0' + code_size + data;
}
// One sub-block holding an 8-bit clear code (code size 7): the data of a blank image.
const std::string gif_clear_code("\x01\x80\0", 3);
// Two sub-block bytes holding a clear code, a pixel and the end code (code size 2).
const std::string gif_one_pixel("\x02\x44\x01\0", 4);

// A TGA header: colour map type, image type, colour map length and entry bits, size, bits a pixel.
std::string tga(uint8_t map_type, uint8_t image_type, uint32_t map_length, uint8_t map_bits, uint32_t width,
                uint32_t height, uint8_t bits) {
    return std::string{'\0', char(map_type), char(image_type)} + le16(0) + le16(map_length) + char(map_bits) +
           std::string(4, '\0') + le16(width) + le16(height) + char(bits) + '\0';
}

// A Softimage PIC file: the header, then its packets and data.
std::string pic(uint32_t width, uint32_t height, const std::string &packets_and_data) {
    return "\x53\x80\xF6\x34" + std::string(84, '\0') + "PICT" + be16(width) + be16(height) +
           std::string(8, '\0') + packets_and_data;
}
// A packet description: chained, bits a channel, encoding, channels.
std::string pic_packet(bool chained, char bits, char encoding, char channels) {
    return {char(chained), bits, encoding, channels};
}
// A mixed run-length row of 1000 pixels: a run with a 16-bit count, one channel.
const std::string pic_row_run("\x80\x03\xE8\x55", 4);

// A PNG file of one data chunk, 8-bit samples; check values are not read.
std::string png_chunk(const char *type, const std::string &data) {
    return be32(uint32_t(data.size())) + type + data + be32(0);
}
std::string png(uint32_t width, uint32_t height, char color, bool interlaced, const std::string &data) {
    std::string header = be32(width) + be32(height) + '\x08' + color + '\0' + '\0' + char(interlaced);
    return "\x89PNG\r\n\x1a\n" + png_chunk("IHDR", header) + png_chunk("IDAT", data) + png_chunk("IEND", "");
}

// A three-component JPEG frame, its first component sampled twice as densely both ways as the others.
std::string jpeg_frame_420(int width, int height) {
    return segment(0xC0, "\x08" + be16(uint32_t(height)) + be16(uint32_t(width)) + "\x03" +
                             std::string("\x01\x22\x00\x02\x11\x00\x03\x11\x00", 9));
}

TEST_F(ImageLoading, HeadersDeclaringMorePixelsThanTheDataCanHoldAreRefused) {
    // stb_image would allocate these images from their headers (often gigabytes) before finding out.
    const std::string more = "the header declares more pixels than the data can hold";
    struct Case {
        const char *what;
        std::string bytes;
        std::string warning;
    } const cases[] = {
        {"GIF screen descriptor alone, 18089 x 15104", "GIF89a" + le16(18089) + le16(15104),
         "Failed to load GIF: the file ends before its first image"},
        {"GIF trailer before an image", gif(1, 1, ";"),
         "Failed to load GIF: the file ends before its first image"},
        // stb_image skips a graphic control extension of another length than 4, then reads its sub-blocks'
        // terminator as the next block.
        {"GIF control extension of length 3",
         gif(1, 1, std::string("\x21\xF9\x03\0\0\0\0", 7) + gif_image(0, 1, 1, 2, gif_one_pixel)),
         "Failed to load GIF: a block of unknown type comes before the first image"},
        {"GIF image outside the canvas", gif(1, 1, gif_image(1, 1, 1, 2, gif_one_pixel)),
         "Failed to load GIF: the first image lies outside the canvas"},
        {"GIF without colour tables",
         "GIF89a" + le16(1) + le16(1) + std::string(3, '\0') + gif_image(0, 1, 1, 2, gif_one_pixel),
         "Failed to load GIF: the first image has no colour table"},
        {"GIF code size of 13 bits", gif(1, 1, gif_image(0, 1, 1, 13, gif_one_pixel)),
         "Failed to load GIF: the first image's code size is larger than 12 bits"},
        {"GIF image of 4097 x 1 from one code", gif(4097, 1, gif_image(0, 4097, 1, 7, gif_clear_code)),
         "Failed to load GIF: the first image declares more pixels than its data can hold"},
        {"GIF pixel on a 2049 x 2048 canvas", gif(2049, 2048, gif_image(0, 1, 1, 2, gif_one_pixel)),
         "Failed to load GIF: the canvas is larger than the first image's data can cover"},
        {"TGA raw, 4080 x 61711 in 19 bytes", tga(0, 2, 0, 0, 4080, 61711, 24) + "\x10",
         "Failed to load TGA: " + more},
        {"TGA run-length, 27978 x 4351 in 49 bytes",
         tga(0, 10, 0, 0, 27978, 4351, 24) +
             "\xFF\x10\x20\x30\xFF\x10\x20\x30\xFF\x10\x20\x30\xFF\x10\x20\x30"
             "\xFF\x10\x20\x30\xFF\x10\x20\x30\xFF\x10\x20\x30\x80\x10\x20",
         "Failed to load TGA: " + more},
        {"TGA 129 x 1 of 8-bit indices in a packet's bytes",
         tga(1, 9, 1, 24, 129, 1, 8) + "\x10\x20\x30\xFF\x00", "Failed to load TGA: " + more},
        {"TGA empty colour map", tga(1, 1, 0, 24, 1, 1, 8) + std::string(1, '\0'),
         "Failed to load TGA: the colour map is empty"},
        {"TGA colour map cut short", tga(1, 1, 2, 24, 1, 1, 8) + std::string(5, '\0'),
         "Failed to load TGA: the colour map ends past the end of the file"},
        {"PIC packet of no channel, 12000 x 12000", pic(12000, 12000, pic_packet(false, 8, 0, 0) + '\0'),
         "Failed to load PIC: no packet holds a channel"},
        {"PIC three rows of runs in two rows' bytes",
         pic(1000, 3, pic_packet(false, 8, 2, '\x80') + pic_row_run + pic_row_run),
         "Failed to load PIC: " + more},
        {"PIC eleven packets",
         pic(1, 1,
             [] {
                 std::string packets;
                 for (int i = 0; i < 10; i++) packets += pic_packet(true, 8, 0, '\x80');
                 return packets + pic_packet(false, 8, 0, '\x80') + "\x55";
             }()),
         "Failed to load PIC: the packet list holds more than 10 packets"},
        {"PIC packet list cut short", pic(1, 1, std::string("\0\x08\0", 3)),
         "Failed to load PIC: the packet list ends at the end of the file"},
        {"PIC 16-bit channels", pic(1, 1, pic_packet(false, 16, 0, '\x80') + "\x55\x55"),
         "Failed to load PIC: a packet's channels are not of 8 bits"},
        {"PIC encoding 3", pic(1, 1, pic_packet(false, 8, 3, '\x80') + "\x55"),
         "Failed to load PIC: a packet's encoding is unknown"},
        {"PNM header alone, 12000 x 12000", "P6\n12000 12000\n255\n",
         "Failed to load PNM: the header declares more pixels than the data can hold"},
        {"PNM of 3 pixels with 2 bytes", "P6 3 1 255\n\x01\x02",
         "Failed to load PNM: the header declares more pixels than the data can hold"},
        {"HDR scanline of 15 pixels in an image 16 wide", hdr_head + std::string("\x02\x02\x00\x0F", 4),
         "Failed to load HDR: a scanline's width is not the image's"},
        {"HDR run of 17 in a scanline of 16", hdr_head + std::string("\x02\x02\x00\x10\x91\x01", 6),
         "Failed to load HDR: a run goes past the end of its scanline"},
        {"PSD of 129 samples in one byte", psd(129, 1, 8, 0, "\x01"), "Failed to load PSD: " + more},
        {"PSD without channels, 129 pixels in one byte", psd(129, 0, 8, 0, "\x01"),
         "Failed to load PSD: " + more},
        {"PSD of 65 16-bit samples in one byte, compressed", psd(65, 1, 16, 1, "\x01"),
         "Failed to load PSD: " + more},
        {"JPEG frame of 17 blocks and 16 bits after it", soi + jpeg_frame(0xC0, 136, 8) + eoi,
         "Failed to load JPEG: " + more},
        {"JPEG 4:2:0 frame of 17 chroma blocks and 16 bits after it", soi + jpeg_frame_420(272, 16) + eoi,
         "Failed to load JPEG: " + more},
        {"PNG rows of 1033 bytes from one data byte", png(1032, 1, 0, false, "\x78"),
         "Failed to load PNG: " + more},
        {"PNG interlaced rows of 1033 bytes from one data byte", png(1029, 1, 0, true, "\x78"),
         "Failed to load PNG: " + more},
    };
    for (const Case &c : cases) expect_refused(c.what, c.bytes, c.warning);
    EXPECT_EQ(new_error.load(), 0);
}

TEST_F(ImageLoading, FilesRightAtTheSizeBoundsAreNotRefused) {
    // Each holds just enough bytes for its pixels in the format's densest encoding. Those stb_image reads
    // load with the size they declare, zeros where their data runs out.
    struct Case {
        const char *what;
        std::string bytes;
        int32_t width, height; // 0: stb_image refuses the data itself
    } const cases[] = {
        {"GIF image of 4096 x 1 from one code", gif(4096, 1, gif_image(0, 4096, 1, 7, gif_clear_code)), 4096,
         1},
        {"GIF pixel on a 2048 x 2048 canvas", gif(2048, 2048, gif_image(0, 1, 1, 2, gif_one_pixel)), 2048,
         2048},
        {"GIF control extension and comment before its image",
         gif(1, 1,
             std::string("\x21\xF9\x04\x01\0\0\0\0\x21\xFE\x03"
                         "abc\0",
                         15) +
                 gif_image(0, 1, 1, 2, gif_one_pixel)),
         1, 1},
        {"TGA raw, 128 x 1 from a packet's first byte", tga(0, 2, 0, 0, 128, 1, 24) + "\x10", 128, 1},
        {"TGA 128 x 1 of 8-bit indices in a packet's bytes",
         tga(1, 9, 1, 24, 128, 1, 8) + "\x10\x20\x30\xFF\x00", 128, 1},
        {"PIC two rows of runs", pic(1000, 2, pic_packet(false, 8, 2, '\x80') + pic_row_run + pic_row_run),
         1000, 2},
        {"PNM with all its bytes", "P5 2 1 255\n\x01\x02", 2, 1},
        {"PNM 16-bit with all its bytes", "P5 1 1 256\n\x01\x02", 1, 1},
        {"PNM with a byte a pixel, cut short", "P6 2 1 65535\n\x01\x02", 2, 1},
        {"PSD of 128 samples in one byte", psd(128, 1, 8, 0, "\x01"), 128, 1},
        {"PSD without channels, 128 pixels in one byte", psd(128, 0, 8, 0, "\x01"), 128, 1},
        {"JPEG frame of 16 blocks and 16 bits after it", soi + jpeg_frame(0xC0, 128, 8) + eoi, 128, 8},
        {"JPEG 4:2:0 frame of 16 chroma blocks and 16 bits after it", soi + jpeg_frame_420(256, 16) + eoi,
         256, 16},
        {"PNG rows of 1032 bytes from one data byte", png(1031, 1, 0, false, "\x78"), 0, 0},
        {"PNG interlaced rows of 1032 bytes from one data byte", png(1028, 1, 0, true, "\x78"), 0, 0},
    };
    for (const Case &c : cases) {
        for (bool from_memory : {true, false}) {
            int32_t h = from_memory ? load(c.bytes, 32, "MEMORY", 3)
                                    : load(write_file("bound", c.bytes), 32, nullptr, 1);
            for (const char *format : {"GIF", "TGA", "PIC", "PNM", "PSD", "JPEG", "PNG"})
                EXPECT_EQ(log.find(std::string("Failed to load ") + format + ":"), std::string::npos)
                    << c.what << "\n"
                    << log;
            if (!c.width) continue;
            ASSERT_LT(h, -1) << c.what << "\n" << log;
            EXPECT_EQ(img[-h].width, c.width) << c.what;
            EXPECT_EQ(img[-h].height, c.height) << c.what;
            sub__freeimage(h, 1);
        }
    }
}

TEST_F(ImageLoading, FixturesCutShortStillLoad) {
    // Their data runs out late: far more bytes are there than the densest encoding would need.
    for (const char *name : {"tga_rgb.tga", "tga_rgb_rle.tga", "tga_cmap_rle.tga", "psd_rgb_raw.psd",
                             "psd_rgb16_rle.psd", "gif_plain.gif"}) {
        std::vector<uint8_t> bytes = read_bytes(fixture_path(std::string("formats/") + name));
        std::string cut(bytes.begin(), bytes.end() - 16);
        for (bool from_memory : {true, false}) {
            int32_t h =
                from_memory ? load(cut, 32, "MEMORY", 3) : load(write_file(name, cut), 32, nullptr, 1);
            ASSERT_LT(h, -1) << name << "\n" << log;
            EXPECT_EQ(img[-h].width, 9) << name;
            EXPECT_EQ(img[-h].height, 5) << name;
            sub__freeimage(h, 1);
        }
    }
}

TEST_F(ImageLoading, AQoiHeaderDeclaringMorePixelsThanItsDataCanHoldIsRefused) {
    // One run of 62 pixels and the end marker: 9 bytes after the header, which hold 558 pixels at most
    // (a run of 62 in every byte). The decoder repeats the last pixel where the data ends.
    auto qoi = [](uint32_t width) {
        return "qoif" + be32(width) + be32(1) + std::string("\x04\x00\xfd", 3) + std::string(7, '\0') +
               "\x01";
    };
    for (bool from_memory : {true, false}) {
        auto load_qoi = [&](uint32_t width) {
            std::string bytes = qoi(width);
            return from_memory ? load(bytes, 32, "MEMORY", 3)
                               : load(write_file("run.qoi", bytes), 32, nullptr, 1);
        };
        int32_t h = load_qoi(558);
        ASSERT_LT(h, -1) << log;
        EXPECT_EQ(img[-h].width, 558);
        EXPECT_EQ(cell(h, 557, 0), 0xFF000000u);
        EXPECT_EQ(load_qoi(559), -1);
        EXPECT_TRUE(
            logged("WARN", "Failed to load QOI: the header declares more pixels than the data can hold"))
            << log;
    }
    EXPECT_EQ(new_error.load(), 0);
}

TEST_F(ImageLoading, AQoiHeaderAskingForTooMuchIsRefusedBeforeDecoding) {
    // 3 x 100,663,298 pixels from a handful of bytes: 1.2 GB that the decoder would fill by repetition.
    std::string qoi("qoif\0\0\0\x03\x06\0\0\x02\x04\0\xfe\x10\x20\x30", 18);
    qoi += std::string(8, '\0') + std::string("\0\0\0\0\0\0\0\x01", 8);
    for (bool from_memory : {true, false}) {
        int32_t h =
            from_memory ? load(qoi, 32, "MEMORY", 3) : load(write_file("tall.qoi", qoi), 32, nullptr, 1);
        EXPECT_EQ(h, -1);
        EXPECT_TRUE(logged("WARN", "Image too large (3 x 100663298)")) << log;
    }
    EXPECT_EQ(new_error.load(), 0);
}

TEST_F(ImageLoading, SvgLoadsFromSvgNamesAndFromMemoryOnly) {
    int32_t h = load(write_file("shape.SVG", red_svg), 32, nullptr, 1);
    ASSERT_LT(h, -1) << log;
    EXPECT_EQ(img[-h].width, 4);
    EXPECT_EQ(img[-h].height, 3);
    EXPECT_EQ(cell(h, 0, 0), 0xFFFF0000u);
    // The transparent pixel beside the shape takes its colour; the one beyond stays black.
    EXPECT_EQ(cell(h, 2, 1), 0x00FF0000u);
    EXPECT_EQ(cell(h, 3, 1), 0u);
    EXPECT_TRUE(logged("INFO", "Image dimensions (nanosvg) = (4, 3)")) << log;

    EXPECT_EQ(load(write_file("shape.txt", red_svg), 32, nullptr, 1), -1);
    EXPECT_EQ(log.find("nanosvg"), std::string::npos) << log;
    EXPECT_EQ(new_error.load(), 0);

    h = load(red_svg, 32, "MEMORY", 3);
    ASSERT_LT(h, -1) << log;
    EXPECT_EQ(cell(h, 1, 2), 0xFFFF0000u);
}

TEST_F(ImageLoading, SvgCornerCases) {
    struct Case {
        const char *text;
        int32_t width, height; // 0: refused
    } const cases[] = {
        {"<svg xmlns='http://www.w3.org/2000/svg' width='10.7' height='2.2'/>", 10, 2}, // truncated
        {"<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 6 5'/>", 6, 5}, // no size: the viewBox
        {"<svg xmlns='http://www.w3.org/2000/svg' width='1in' height='0.5in'/>", 96, 48}, // 96 dpi
        {"<svg xmlns='http://www.w3.org/2000/svg' width='100000' height='2'/>", 0, 0},    // beyond the limits
        {"<svg xmlns='http://www.w3.org/2000/svg' width='0' height='2'/>", 0, 0},
        {"<svg width='3' height='3'><rect", 0, 0}, // malformed
        {"no markup at all", 0, 0},
    };
    for (const Case &c : cases) {
        int32_t h = load(c.text, 32, "MEMORY", 3);
        if (!c.width) {
            EXPECT_EQ(h, -1) << c.text;
            continue;
        }
        ASSERT_LT(h, -1) << c.text << log;
        EXPECT_EQ(img[-h].width, c.width) << c.text;
        EXPECT_EQ(img[-h].height, c.height) << c.text;
    }
    // A document with neither size nor viewBox is the box of what it draws.
    int32_t h = load(
        "<svg xmlns='http://www.w3.org/2000/svg'><rect x='5' y='6' width='3' height='2' fill='blue'/></svg>",
        32, "MEMORY", 3);
    ASSERT_LT(h, -1) << log;
    EXPECT_EQ(img[-h].width, 3);
    EXPECT_EQ(img[-h].height, 2);
    EXPECT_EQ(cell(h, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(new_error.load(), 0);
}

TEST_F(ImageLoading, RequirementKeywordsAreFoundInAnyCaseInTableOrder) {
    int32_t h = load(red_svg, 32, "memory,hq2xa", 3);
    ASSERT_LT(h, -1) << log;
    EXPECT_TRUE(logged("INFO", "Parsing requirements string: MEMORY,HQ2XA")) << log;
    EXPECT_TRUE(logged("INFO", "Loading image from memory")) << log;
    EXPECT_TRUE(logged("INFO", "Checking for: NONE")) << log;
    EXPECT_TRUE(logged("INFO", "HQ2XA scaler selected")) << log;

    // A decoded image is scaled by the keyword's factor before it becomes an image.
    std::vector<uint8_t> png = read_bytes(fixture_path("loader/rgba3x2.png"));
    h = load(std::string(png.begin(), png.end()), 32, "hq2xa and memory", 3);
    ASSERT_LT(h, -1) << log;
    EXPECT_EQ(img[-h].width, 6);
    EXPECT_EQ(img[-h].height, 4);
    EXPECT_TRUE(logged("INFO", "Scaler 5: (3 x 2) -> (6 x 4)")) << log;

    h = load(std::string(png.begin(), png.end()), 32, "HQ3XB SXBR2 MEMORY", 3);
    ASSERT_LT(h, -1) << log;
    EXPECT_TRUE(logged("INFO", "SXBR2 scaler selected")) << log;
    EXPECT_FALSE(logged("INFO", "HQ3XB scaler selected")) << log;
    EXPECT_TRUE(logged("INFO", "Scaler 1: (3 x 2) -> (6 x 4)")) << log;
    EXPECT_EQ(img[-h].width, 6);
    EXPECT_EQ(img[-h].height, 4);

    load(fixture_path("loader/rgba3x2.png"), 32, "adaptive", 3); // ignored for a 32-bit target
    EXPECT_FALSE(logged("INFO", "Adaptive palette selected")) << log;
    load(fixture_path("loader/rgba3x2.png"), 32, "", 3); // empty: no parsing at all
    EXPECT_EQ(log.find("Parsing requirements"), std::string::npos) << log;
}

TEST_F(ImageLoading, ModesAndTheirRefusals) {
    std::string png = fixture_path("loader/rgba3x2.png");
    EXPECT_EQ(load(png, 7, nullptr, 1), -1);
    EXPECT_EQ(new_error.load(), 5);
    EXPECT_TRUE(logged("ERROR", "Invalid bpp (0x7)")) << log;
    clear_error();

    // No mode: the destination decides.
    int32_t h = load(png, 0, nullptr, 0);
    EXPECT_EQ(img[-h].mode, 32);
    EXPECT_TRUE(logged("INFO", "Defaulting to 32bpp")) << log;
    zvg_screen(13, 0, 0, 0, 0, 1);
    h = load(png, 0, nullptr, 0);
    EXPECT_EQ(img[-h].mode, 256);
    EXPECT_TRUE(logged("INFO", "Defaulting to 8bpp")) << log;

    // Nothing pending, nothing to load: -1 without an error or a log line.
    EXPECT_EQ(load("", 32, nullptr, 1), -1);
    EXPECT_TRUE(log.empty()) << log;
    EXPECT_EQ(load(dir + "/missing.png", 32, nullptr, 1), -1);
    EXPECT_TRUE(logged("INFO", "Image dimensions (tq_curico) = (0, 0)")) << log;
    EXPECT_EQ(new_error.load(), 0);
    error(7);
    EXPECT_EQ(load(png, 32, nullptr, 1), -1);
    EXPECT_TRUE(log.empty()) << log;
}

TEST_F(ImageLoading, AHardwareRequestGivesAHardwareImageAndNoSoftwareImage) {
    std::string png = fixture_path("loader/rgba3x2.png");
    int32_t probe = func__newimage(1, 1, 32, 1);
    sub__freeimage(probe, 1);
    const uint32_t expected[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80102030, 0xFFFFFFFF, 0};
    struct Case {
        int32_t mode;
        const char *requirements;
        int32_t passed;
    } const cases[] = {{33, nullptr, 1}, {32, "hardware", 3}};
    for (const Case &c : cases) {
        int32_t h = load(png, c.mode, c.requirements, c.passed);
        EXPECT_TRUE(is_hardware_img_handle(h)) << h << log;
        EXPECT_TRUE(logged("INFO", "Making hardware image")) << log;
        EXPECT_TRUE(logged("INFO", "Returning handle value = " + std::to_string(h))) << log;
        EXPECT_EQ(func__width(h, 1), 3);
        EXPECT_EQ(func__height(h, 1), 2);
        // The pixels wait for the window thread in the runtime's colour order.
        const hardware_img_struct *hw = hardware_img_live(h);
        ASSERT_NE(hw, nullptr);
        ASSERT_NE(hw->pixels, nullptr);
        for (int i = 0; i < 6; i++) EXPECT_EQ(hw->pixels[i], expected[i]) << i;
        EXPECT_EQ(new_error.load(), 0);
        sub__freeimage(h, 1);
        EXPECT_EQ(new_error.load(), 0);
        // The software image went back: its index is the next one handed out.
        int32_t next = func__newimage(1, 1, 32, 1);
        EXPECT_EQ(next, probe);
        sub__freeimage(next, 1);
    }
    // An 8-bit target ignores the keyword.
    int32_t h = load(png, 256, "HARDWARE", 3);
    EXPECT_LT(h, -1);
    EXPECT_FALSE(is_hardware_img_handle(h));
    EXPECT_FALSE(logged("INFO", "Hardware image selected")) << log;
}

TEST_F(ImageLoading, EightBitImagesUseTheirOwnOrTheDefaultPalette) {
    std::string path = write_file("four.ppm", ppm(2, 2, {0xAA0000, 0x00AA00, 0x123456, 0xAA0000}));
    int32_t adaptive = load(path, 257, nullptr, 1);
    ASSERT_LT(adaptive, -1) << log;
    const img_struct &a = img[-adaptive];
    EXPECT_EQ(a.mode, 256);
    EXPECT_EQ(a.palette[a.pixels[2]], 0xFF123456u);
    EXPECT_EQ(a.pixels[0], a.pixels[3]);
    EXPECT_TRUE(logged("INFO", "Unique colors = 3")) << log;

    int32_t mapped = load(path, 256, nullptr, 1);
    ASSERT_LT(mapped, -1) << log;
    const img_struct &m = img[-mapped];
    EXPECT_EQ(m.pixels[0], 4); // 0xAA0000 is the default palette's entry 4
    EXPECT_EQ(m.pixels[1], 2);
    EXPECT_EQ(memcmp(m.palette, palette_256, sizeof(palette_256)), 0);
    EXPECT_TRUE(logged("INFO", "Remapping 8bpp image (2, 2) palette")) << log;
}

TEST_F(ImageLoading, MoreThan256ColoursAreDithered) {
    for (int colours : {256, 257}) {
        std::vector<uint32_t> rgb;
        for (int i = 0; i < colours; i++) rgb.push_back(uint32_t(i) * 0x010203 + 0x000100);
        int32_t h = load(write_file("many.ppm", ppm(colours, 1, rgb)), 257, nullptr, 1);
        ASSERT_LT(h, -1) << log;
        bool exact = colours == 256;
        EXPECT_EQ(logged("INFO", "Unique colors = 256"), exact) << log;
        EXPECT_EQ(logged("TRACE", "Image has more than 256 unique colors"), !exact) << log;
        EXPECT_EQ(logged("INFO", "Converting 32bpp image (257, 1) to 8bpp"), !exact) << log;
        if (exact) {
            std::set<uint32_t> used;
            for (int x = 0; x < colours; x++) used.insert(img[-h].palette[img[-h].pixels[x]]);
            EXPECT_EQ(used.size(), 256u);
        } else {
            // 3-3-2 indices: the first pixel (0, 1, 0) lands in entry 0, whose colour is the mean of
            // what fell there, opaque.
            EXPECT_EQ(img[-h].pixels[0], 0);
            EXPECT_EQ(img[-h].palette[0] >> 24, 0xFFu);
        }
    }
}

} // namespace
