// stb_image's JPEG decoded to 3 bytes a pixel and widened in place into the runtime's values, against
// its 4-byte decode followed by the loader's channel swap: the same pixels, sizes, component counts and
// refusals, from memory and from files, for every fixture and fuzz seed, and for truncated and damaged
// copies of every JPEG among them. (jpeg/cmyk.jpg and jpeg/progressive_420.jpg were written with
// ImageMagick: plasma:fractal, seed 3, 11 x 7, "-colorspace CMYK -quality 90" and "-interlace JPEG
// -sampling-factor 2x2 -quality 75".)
#include "parts/video/image/image_internal.h"
#include "parts/video/image/rgb_widen.h"
#include "parts/video/image/stb_decode.h"
#include "tests/support/decoder_fixtures.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

struct decode_result {
    bool decoded = false;
    int32_t width = 0, height = 0, components = 0;
    std::vector<uint8_t> pixels;
};

decode_result taken(uint8_t *p, int32_t w, int32_t h, int32_t c, bool swap) {
    decode_result r;
    if (!p) return r;
    if (swap) image_convert_channels(p, w, h);
    r.decoded = true;
    r.width = w, r.height = h, r.components = c;
    r.pixels.assign(p, p + size_t(w) * size_t(h) * 4);
    free(p);
    return r;
}

// The two ways: stb_image's 4-byte pixels swapped by the loader, and the decoder's own runtime order.
// *used tells whether the second way delivered the runtime's order itself.
void decode_both(const std::vector<uint8_t> &bytes, decode_result *plain, decode_result *direct, bool *used) {
    int32_t w = -1, h = -1, c = -1;
    uint8_t *p = stb_decode_memory(bytes.data(), bytes.size(), &w, &h, &c);
    *plain = taken(p, w, h, c, true);
    w = h = c = -1;
    bool order = false;
    p = stb_decode_memory(bytes.data(), bytes.size(), &w, &h, &c, &order);
    *direct = taken(p, w, h, c, !order);
    *used = order;
}

void decode_both_from_file(const std::string &path, decode_result *plain, decode_result *direct, bool *used) {
    int32_t w = -1, h = -1, c = -1;
    uint8_t *p = stb_decode_file(path.c_str(), &w, &h, &c);
    *plain = taken(p, w, h, c, true);
    w = h = c = -1;
    bool order = false;
    p = stb_decode_file(path.c_str(), &w, &h, &c, &order);
    *direct = taken(p, w, h, c, !order);
    *used = order;
}

void expect_same(const decode_result &direct, const decode_result &plain, const std::string &what) {
    ASSERT_EQ(direct.decoded, plain.decoded) << what;
    EXPECT_EQ(direct.width, plain.width) << what;
    EXPECT_EQ(direct.height, plain.height) << what;
    EXPECT_EQ(direct.components, plain.components) << what;
    EXPECT_TRUE(direct.pixels == plain.pixels) << what;
}

std::vector<std::string> fixture_and_seed_files() {
    std::vector<std::string> files;
    namespace fs = std::filesystem;
    for (const fs::path &root :
         {fs::path(ZV_FIXTURES), fs::path(ZV_FIXTURES) / ".." / ".." / "fuzz" / "seeds"})
        for (const auto &e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file()) files.push_back(e.path().string());
    return files;
}

bool starts_like_jpeg(const std::vector<uint8_t> &b) {
    return b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8;
}

TEST(StbRuntimeOrder, EveryFixtureAndSeedDecodesAsStbImagesOwnFourBytesSwapped) {
    int direct_jpegs = 0;
    for (const std::string &path : fixture_and_seed_files()) {
        decode_result plain, direct;
        bool used = false;
        decode_both(decoder_fixtures::read_bytes(path), &plain, &direct, &used);
        expect_same(direct, plain, path + " from memory");
        direct_jpegs += used;
        decode_both_from_file(path, &plain, &direct, &used);
        expect_same(direct, plain, path + " from the file");
    }
    // Every JPEG fixture (six formats/, two jpeg/) took the direct way.
    EXPECT_GE(direct_jpegs, 8);
}

TEST(StbRuntimeOrder, DamagedJpegsAreRefusedOrDecodedAlike) {
    std::mt19937 random(25);
    int refused = 0, decoded = 0;
    for (const std::string &path : fixture_and_seed_files()) {
        std::vector<uint8_t> bytes = decoder_fixtures::read_bytes(path);
        if (!starts_like_jpeg(bytes)) continue;
        std::vector<std::vector<uint8_t>> copies;
        for (size_t cut :
             {size_t(1), size_t(2), size_t(20), bytes.size() / 3, bytes.size() / 2, bytes.size() - 2})
            copies.emplace_back(bytes.begin(), bytes.begin() + std::min(cut, bytes.size()));
        for (int i = 0; i < 60; i++) {
            std::vector<uint8_t> damaged = bytes;
            for (int flips = 1 + int(random() % 4); flips > 0; flips--)
                damaged[random() % damaged.size()] ^= uint8_t(1 + random() % 255);
            copies.push_back(damaged);
        }
        // Fill bytes before the start marker: still a JPEG to stb_image.
        std::vector<uint8_t> filled = {0xFF, 0xFF};
        filled.insert(filled.end(), bytes.begin() + 1, bytes.end());
        copies.push_back(filled);
        for (size_t i = 0; i < copies.size(); i++) {
            decode_result plain, direct;
            bool used = false;
            decode_both(copies[i], &plain, &direct, &used);
            expect_same(direct, plain, path + ", copy " + std::to_string(i));
            (plain.decoded ? decoded : refused)++;
        }
    }
    // Both outcomes were met.
    EXPECT_GT(refused, 0);
    EXPECT_GT(decoded, 0);
}

// The widening itself, over a table of pixel counts around its four-pixel steps, against a model.
TEST(StbRuntimeOrder, WideningGivesOpaqueValuesInTheRuntimesOrder) {
    std::mt19937 random(7);
    for (size_t n : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(4), size_t(5), size_t(7), size_t(8),
                     size_t(9), size_t(63), size_t(64), size_t(65), size_t(1001)}) {
        std::vector<uint8_t> rgb(n * 3), buffer(n * 4 + 1);
        for (uint8_t &b : rgb) b = uint8_t(random());
        std::copy(rgb.begin(), rgb.end(), buffer.begin());
        buffer[n * 4] = 0x5A; // a guard just past the end
        widen_rgb_to_runtime_order(buffer.data(), n);
        for (size_t i = 0; i < n; i++) {
            uint32_t v;
            memcpy(&v, buffer.data() + i * 4, 4);
            uint32_t want =
                0xFF000000u | uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
            ASSERT_EQ(v, want) << n << " pixels, pixel " << i;
        }
        EXPECT_EQ(buffer[n * 4], 0x5A) << n;
    }
}

} // namespace
