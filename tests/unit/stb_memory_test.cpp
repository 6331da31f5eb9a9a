// The loader's stb_image calls hold less memory at once than stb_image's own: a JPEG's component planes
// are given back behind its conversion and its result populated in step, a PNG's inflated rows live
// inside its result, and grown buffers are zeroed by giving their pages back. They must still give
// exactly what stb_image's own calls give: the same pixels, sizes and components, or a refusal alike,
// from memory and from a file. The JPEG fixtures come from tools/make-jpeg-fixtures. The PNGs are
// written here, stored uncompressed, so that every colour type, depth, transparency, interlacing, row
// filter and fault is made exactly.
#include "libzv/platform/platform.h"
#include "parts/video/image/stb_decode.h"
#include "tests/support/decoder_fixtures.h"
#include "tests/support/png_writer.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace png_writer;

struct result {
    bool decoded = false;
    int32_t width = 0, height = 0, components = 0;
    std::vector<uint8_t> pixels;
};

result taken(uint8_t *p, int32_t w, int32_t h, int32_t c) {
    result r;
    if (!p) return r;
    r = {true, w, h, c, std::vector<uint8_t>(p, p + size_t(w) * size_t(h) * 4)};
    free(p);
    return r;
}

class StbMemory : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/zv-stb-memory-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Decodes the bytes as the loader does, from memory and from a file, and as stb_image's own call
    // does, and expects the same. True when the loader decoded them.
    bool expect_as_stb(const std::vector<uint8_t> &bytes, const std::string &what) {
        int w = 0, h = 0, c = 0;
        uint8_t *p = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &c, 4);
        result own = taken(p, w, h, c);
        int32_t mw = -1, mh = -1, mc = -1;
        p = stb_decode_memory(bytes.data(), bytes.size(), &mw, &mh, &mc);
        result from_memory = taken(p, mw, mh, mc);
        std::string path = dir + "/image";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        int32_t fw = -1, fh = -1, fc = -1;
        p = stb_decode_file(path.c_str(), &fw, &fh, &fc);
        result from_file = taken(p, fw, fh, fc);

        EXPECT_EQ(from_file.decoded, from_memory.decoded) << what;
        EXPECT_TRUE(from_file.pixels == from_memory.pixels) << what;
        if (!from_memory.decoded) return false; // refused by stb_image too, or by the loader's checks
        EXPECT_TRUE(own.decoded) << what;
        EXPECT_EQ(from_memory.width, own.width) << what;
        EXPECT_EQ(from_memory.height, own.height) << what;
        EXPECT_EQ(from_memory.components, own.components) << what;
        EXPECT_TRUE(from_memory.pixels == own.pixels) << what;
        return true;
    }

    std::string dir;
};

// Whole, cut short at a few places, and with bytes changed at random past the first 700.
std::vector<std::pair<std::string, std::vector<uint8_t>>> variants_of(const std::vector<uint8_t> &whole,
                                                                      unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> variants = {{"whole", whole}};
    for (size_t cut : {size_t(700), whole.size() / 4, whole.size() / 2, whole.size() - 3})
        variants.push_back({"cut at " + std::to_string(cut), {whole.begin(), whole.begin() + long(cut)}});
    for (int i = 0; i < 6; i++) {
        std::vector<uint8_t> damaged = whole;
        for (int n = 0; n < 3; n++)
            damaged[700 + random() % (damaged.size() - 700)] ^= uint8_t(1 + random() % 255);
        variants.push_back({"damaged " + std::to_string(i), damaged});
    }
    return variants;
}

TEST_F(StbMemory, JpegsOfEverySamplingDecodeToStbImagesOwnPixels) {
    int decoded = 0;
    for (const char *name : {"sampling_444", "sampling_422", "sampling_440", "sampling_411",
                             "progressive_420", "grey", "cmyk", "large"}) {
        std::vector<uint8_t> whole = decoder_fixtures::read_bytes(
            decoder_fixtures::fixture_path(std::string("jpeg/") + name + ".jpg"));
        for (const auto &[what, bytes] : variants_of(whole, 5)) {
            bool ok = expect_as_stb(bytes, std::string(name) + ", " + what);
            if (what == "whole") {
                EXPECT_TRUE(ok) << name;
            }
            decoded += ok;
        }
    }
    EXPECT_GT(decoded, 8 * 2); // more than the whole files
}

// A PNG written here: the rows (or interlaced passes) of random bytes under random row filters.
struct png_spec {
    uint32_t width, height;
    uint8_t depth, color;
    bool interlaced = false;
    bool transparency = false; // a tRNS chunk
    enum { none, data_after_rows, rows_short, bad_filter } fault = none;
    size_t idat_bytes = 8192; // the data is split into chunks of this size
};

std::vector<uint8_t> make_png(const png_spec &s, std::mt19937 &random) {
    int channels = s.color == 0 || s.color == 3 ? 1 : s.color == 2 ? 3 : s.color == 4 ? 2 : 4;
    // Rows of the whole image, or of each interlacing pass.
    std::vector<std::pair<uint32_t, uint32_t>> images;
    if (!s.interlaced) {
        images.push_back({s.width, s.height});
    } else {
        static const int pass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto &p : pass) {
            uint32_t w = (s.width - p[0] + p[2] - 1) / p[2], h = (s.height - p[1] + p[3] - 1) / p[3];
            if (s.width > uint32_t(p[0]) && s.height > uint32_t(p[1])) images.push_back({w, h});
        }
    }
    std::vector<uint8_t> raw;
    uint32_t row_count = 0;
    for (auto [w, h] : images)
        for (uint32_t y = 0; y < h; y++, row_count++) {
            raw.push_back(uint8_t(random() % 5));
            size_t bytes = (size_t(w) * channels * s.depth + 7) / 8;
            for (size_t i = 0; i < bytes; i++) raw.push_back(uint8_t(random()));
        }
    if (s.fault == png_spec::data_after_rows) raw.insert(raw.end(), 1000, 0);
    if (s.fault == png_spec::rows_short) raw.resize(raw.size() - 10);
    if (s.fault == png_spec::bad_filter) {
        // The filter byte of the middle row of a non-interlaced image.
        size_t bytes = (size_t(s.width) * channels * s.depth + 7) / 8;
        raw[(bytes + 1) * (row_count / 2)] = 7;
    }

    std::vector<uint8_t> png = signature_and_header(s.width, s.height, s.depth, s.color, s.interlaced);
    if (s.color == 3) {
        std::vector<uint8_t> palette(3 * (size_t(1) << s.depth));
        for (uint8_t &v : palette) v = uint8_t(random());
        chunk(png, "PLTE", palette);
    }
    if (s.transparency) {
        std::vector<uint8_t> trns;
        if (s.color == 3)
            for (size_t i = 0; i < (size_t(1) << s.depth) / 2 + 1; i++) trns.push_back(uint8_t(random()));
        else
            for (int i = 0; i < (s.color == 2 ? 3 : 1); i++) {
                // A sample value the image holds at its depth.
                uint32_t v = random() % (s.depth == 16 ? 65536 : (1u << s.depth));
                trns.push_back(uint8_t(v >> 8));
                trns.push_back(uint8_t(v));
            }
        chunk(png, "tRNS", trns);
    }
    std::vector<uint8_t> z = stored_zlib(raw);
    for (size_t at = 0; at < z.size(); at += s.idat_bytes)
        chunk(png, "IDAT", {z.begin() + long(at), z.begin() + long(std::min(z.size(), at + s.idat_bytes))});
    chunk(png, "IEND", {});
    return png;
}

std::string describe(const png_spec &s) {
    static const char *faults[] = {"", ", data after the rows", ", rows short", ", a bad filter"};
    return std::to_string(s.width) + "x" + std::to_string(s.height) + " colour type " +
           std::to_string(s.color) + ", " + std::to_string(s.depth) + "-bit" +
           (s.interlaced ? ", interlaced" : "") + (s.transparency ? ", tRNS" : "") + faults[s.fault];
}

TEST_F(StbMemory, PngsOfEveryKindDecodeToStbImagesOwnPixels) {
    struct type {
        uint8_t color;
        std::vector<uint8_t> depths;
        bool transparency; // tRNS allowed
    };
    const std::vector<type> types = {{0, {1, 2, 4, 8, 16}, true},
                                     {2, {8, 16}, true},
                                     {3, {1, 2, 4, 8}, true},
                                     {4, {8, 16}, false},
                                     {6, {8, 16}, false}};
    std::mt19937 random(17);
    int decoded = 0, cases = 0;
    for (const type &t : types)
        for (uint8_t depth : t.depths)
            for (bool trns : {false, true})
                for (bool interlaced : {false, true})
                    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{1, 1}, {37, 23}, {640, 480}}) {
                        if (trns && !t.transparency) continue;
                        png_spec s{w, h, depth, t.color, interlaced, trns};
                        decoded += expect_as_stb(make_png(s, random), describe(s));
                        cases++;
                    }
    EXPECT_EQ(decoded, cases);

    // Faults after the result is made, and data beyond the last row, for the layouts that differ.
    int refused = 0;
    for (auto [color, depth] : {std::pair<uint8_t, uint8_t>{2, 8}, {0, 1}, {3, 4}, {6, 16}, {0, 8}})
        for (auto fault : {png_spec::data_after_rows, png_spec::rows_short, png_spec::bad_filter}) {
            png_spec s{301, 203, depth, color};
            s.fault = fault;
            refused += !expect_as_stb(make_png(s, random), describe(s));
        }
    EXPECT_EQ(refused, 10); // short rows and bad filters; data after the rows decodes
}

// A PNG of 9 MB, whose compressed data grows its buffer past 8 MB (the part beyond is zeroed by giving
// its pages back), whole, cut and damaged.
TEST_F(StbMemory, ALargePngDecodesToStbImagesOwnPixels) {
    std::mt19937 random(23);
    png_spec s{2000, 1500, 8, 2};
    s.idat_bytes = 65536;
    int decoded = 0;
    for (const auto &[what, bytes] : variants_of(make_png(s, random), 9))
        decoded += expect_as_stb(bytes, "large PNG, " + what);
    EXPECT_GT(decoded, 1);
}

TEST(DiscardPages, WholePagesReadZeroAndTheEdgesKeepTheirBytes) {
    const size_t page = 4096, bytes = 64 * page;
    std::vector<uint8_t> storage(bytes + page);
    uint8_t *buffer = storage.data() + (page - reinterpret_cast<uintptr_t>(storage.data()) % page) % page;
    struct range {
        size_t from, count;
    };
    for (range r :
         {range{0, bytes}, {100, 10 * page}, {page - 1, page + 2}, {5, 100}, {page, 3 * page - 1}}) {
        std::memset(buffer, 0xA5, bytes);
        bool discarded = platform_discard_pages(buffer + r.from, r.count);
        size_t first = (r.from + page - 1) / page * page, last = (r.from + r.count) / page * page;
        for (size_t i = 0; i < bytes; i++) {
            bool inside = i >= first && i < last;
            uint8_t want = discarded && inside ? 0 : 0xA5;
            if (buffer[i] != want) {
                ADD_FAILURE() << "range " << r.from << " + " << r.count << ": byte " << i << " is "
                              << int(buffer[i]);
                break;
            }
        }
#ifdef __linux__
        EXPECT_TRUE(discarded);
#endif
    }
}

} // namespace
