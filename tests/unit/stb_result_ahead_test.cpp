// A JPEG's result buffer made ahead of stb_image's request for it: large JPEGs, whole, cut short and
// damaged, decode from memory and from a file to exactly stb_image's own pixels, or are refused alike;
// the buffer is taken once or freed (the sanitizer builds see a leak or a double free). The fixture
// jpeg/large.jpg (2100 x 1100, a 9 MB result) was written with ImageMagick: "-size 2100x1100 -seed 9
// plasma:fractal -blur 0x8 -depth 8 -quality 60 -sampling-factor 2x2".
#include "parts/video/image/stb_decode.h"
#include "tests/support/decoder_fixtures.h"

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

TEST(StbResultAhead, LargeJpegsDecodeToStbImagesOwnPixels) {
    const std::vector<uint8_t> whole =
        decoder_fixtures::read_bytes(decoder_fixtures::fixture_path("jpeg/large.jpg"));
    std::mt19937 random(5);
    struct variant {
        std::string what;
        std::vector<uint8_t> bytes;
    };
    std::vector<variant> variants = {{"whole", whole}};
    for (size_t cut : {size_t(700), whole.size() / 4, whole.size() / 2, whole.size() - 3})
        variants.push_back({"cut at " + std::to_string(cut), {whole.begin(), whole.begin() + cut}});
    for (int i = 0; i < 6; i++) {
        std::vector<uint8_t> damaged = whole;
        for (int n = 0; n < 3; n++)
            damaged[700 + random() % (damaged.size() - 700)] ^= uint8_t(1 + random() % 255);
        variants.push_back({"damaged " + std::to_string(i), damaged});
    }
    char pattern[] = "/tmp/zv-result-ahead-XXXXXX";
    std::string dir = mkdtemp(pattern);
    int decoded = 0;
    for (const variant &v : variants) {
        int w = 0, h = 0, c = 0;
        uint8_t *own_pixels = stbi_load_from_memory(v.bytes.data(), int(v.bytes.size()), &w, &h, &c, 4);
        result own = taken(own_pixels, w, h, c);
        int32_t mw = -1, mh = -1, mc = -1;
        uint8_t *p = stb_decode_memory(v.bytes.data(), v.bytes.size(), &mw, &mh, &mc);
        result from_memory = taken(p, mw, mh, mc);
        std::string path = dir + "/image.jpg";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char *>(v.bytes.data()), std::streamsize(v.bytes.size()));
        int32_t fw = -1, fh = -1, fc = -1;
        p = stb_decode_file(path.c_str(), &fw, &fh, &fc);
        result from_file = taken(p, fw, fh, fc);

        EXPECT_EQ(from_file.decoded, from_memory.decoded) << v.what;
        EXPECT_TRUE(from_file.pixels == from_memory.pixels) << v.what;
        if (!from_memory.decoded) continue; // refused by the loader's own checks
        decoded++;
        ASSERT_TRUE(own.decoded) << v.what;
        EXPECT_EQ(from_memory.width, own.width) << v.what;
        EXPECT_EQ(from_memory.height, own.height) << v.what;
        EXPECT_EQ(from_memory.components, own.components) << v.what;
        EXPECT_TRUE(from_memory.pixels == own.pixels) << v.what;
    }
    EXPECT_GT(decoded, 1);
    std::filesystem::remove_all(dir);
}

} // namespace
