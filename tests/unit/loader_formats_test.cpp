// Every format and variant the loader reads, made by other projects' encoders (tools/make-format-fixtures):
// each file of tests/fixtures/formats decodes, from its path and from its bytes, to the pixels of the PAM
// beside it, with the source's component count.
#include "parts/video/image/image_internal.h"
#include "parts/video/image/stb_decode.h"
#include "tests/support/decoder_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

using namespace decoder_fixtures;

namespace {

// stb: the first decode step (stb_image with the loader's checks and readers). chain: the whole
// decoder chain, for the formats that come after that step (QOI, SVG).
enum class step { stb, chain };

struct format_case {
    const char *file;
    int32_t components; // as the source holds them; PSD reports 4 whatever it holds, as stb_image does
    int tolerance = 0;  // per channel, for lossy files and rasterised gradients
    step through = step::stb;
};

// JPEG: the truth is PIL's decode (libjpeg's integer IDCT and fancy upsampling); stb_image's IDCT, colour
// conversion and chroma upsampling round differently, by up to 2 per channel on these files.
constexpr int jpeg = 2;
// An SVG gradient: the truth is the exact colour at each pixel centre, cairo interpolates in its own
// fixed point.
constexpr int gradient = 1;
#ifdef _WIN32
// The Windows build rasterises SVG with nanosvg, whose gradients come from a table of its own and miss
// the exact colour by up to 9 at the first pixel of this fixture: the gradient is left out there.
constexpr bool gradient_exact = false;
#else
constexpr bool gradient_exact = true;
#endif

const format_case cases[] = {
    {"jpeg_444.jpg", 3, jpeg},
    {"jpeg_420.jpg", 3, jpeg},
    {"jpeg_progressive.jpg", 3, jpeg}, // 4:2:0
    {"jpeg_restart.jpg", 3, jpeg},
    {"jpeg_grey.jpg", 1, jpeg},
    {"png_rgb.png", 3},
    {"png_rgba.png", 4},
    {"png_palette.png", 3},
    {"png_palette_trns.png", 4}, // an alpha per palette entry
    {"png_grey.png", 1},
    {"png_16bit.png", 3}, // high bytes
    {"png_interlaced.png", 4},
    {"gif_plain.gif", 4},
    {"gif_transparent.gif", 4}, // transparent pixels are 0, 0, 0, 0
    {"gif_interlaced.gif", 4},
    {"gif_animated.gif", 4}, // the first frame
    {"bmp_1bit.bmp", 3},
    {"bmp_4bit.bmp", 3},
    {"bmp_8bit.bmp", 3},
    {"bmp_24bit.bmp", 3},
    {"bmp_topdown.bmp", 3},
    {"bmp_32bit.bmp", 4},
    {"bmp_565.bmp", 3},
    {"bmp_555.bmp", 3},
    {"tga_rgb.tga", 3}, // bottom-up, with an image ID
    {"tga_rgb_rle.tga", 3},
    {"tga_rgba.tga", 4},
    {"tga_rgba_rle.tga", 4},
    {"tga_cmap.tga", 3},
    {"tga_cmap_rle.tga", 3},
    {"tga_grey.tga", 1},
    {"tga_grey_rle.tga", 1},
    {"psd_rgb_raw.psd", 4},
    {"psd_rgb_rle.psd", 4},
    {"psd_rgba_raw.psd", 4}, // the white matte taken out, kept to 0..255
    {"psd_rgba_rle.psd", 4},
    {"psd_rgb16_raw.psd", 4},
    {"psd_rgb16_rle.psd", 4},
    {"hdr_rle.hdr", 3},
    {"hdr_flat.hdr", 3},
    {"pnm_p5.pgm", 1},
    {"pnm_p6.ppm", 3},
    {"pnm_comment.ppm", 3},
    {"pnm_p5_16.pgm", 1},
    {"pnm_p6_16.ppm", 3},
    {"pic_rgb.pic", 3},
    {"pic_rgba_rle.pic", 4},
    {"pic_split.pic", 4}, // a packet per channel: raw, pure and mixed run-length
    {"qoi_rgb.qoi", 3, 0, step::chain},
    {"qoi_rgba.qoi", 4, 0, step::chain},
    {"svg_inkscape.svg", 4, 0, step::chain},
    {"svg_gradient.svg", 4, gradient, step::chain},
};

// Files that do not decode as they should yet (run with --gtest_also_run_disabled_tests).
const format_case known_faults[] = {
    // 4:2:2 chroma: stb_image 2.27 widens each row's last-but-one chroma pair from the wrong sample
    // (3/4 of the one before), so column 8 of this picture is off by up to 122.
    {"jpeg_422.jpg", 3, jpeg},
    // A document of 6.35 x 2.38125 mm is 24 x 9 pixels; librsvg reads lengths in single precision, gets
    // 23.9999996 x 8.9999996 and the truncated size is 23 x 8.
    {"svg_whole_mm.svg", 4, 0, step::chain},
};

std::string format_path(const std::string &name) {
    return fixture_path("formats/" + name);
}

void decode(const format_case &c, bool from_file, decoded &d) {
    std::string path = format_path(c.file);
    std::vector<uint8_t> bytes = from_file ? std::vector<uint8_t>() : read_bytes(path);
    if (c.through == step::stb) {
        d.pixels = from_file
                       ? stb_decode_file(path.c_str(), &d.width, &d.height, &d.components)
                       : stb_decode_memory(bytes.data(), bytes.size(), &d.width, &d.height, &d.components);
        return;
    }
    decoded_image image = from_file ? image_decode_from_file(path.c_str(), 0)
                                    : image_decode_from_memory(bytes.data(), bytes.size(), 0);
    d.pixels = image.pixels;
    d.width = image.width, d.height = image.height, d.components = image.components;
}

// Every channel within the tolerance of the truth; otherwise the first pixel that is not.
testing::AssertionResult pixels_match(const decoded &d, const rgba_image &truth, int tolerance) {
    std::vector<uint8_t> got = d.bytes();
    for (size_t i = 0; i < got.size(); i++) {
        if (std::abs(got[i] - truth.pixels[i]) <= tolerance) continue;
        size_t pixel = i / 4;
        return testing::AssertionFailure()
               << "pixel (" << pixel % size_t(d.width) << ", " << pixel / size_t(d.width) << ") channel "
               << i % 4 << " is " << int(got[i]) << ", not " << int(truth.pixels[i]) << " within "
               << tolerance;
    }
    return testing::AssertionSuccess();
}

void expect_decodes_as_beside(const format_case &c) {
    std::string name = c.file;
    rgba_image truth = read_netpbm(format_path(name.substr(0, name.rfind('.')) + ".pam"));
    for (bool from_file : {true, false}) {
        SCOPED_TRACE(name + (from_file ? " from its file" : " from memory"));
        decoded d;
        decode(c, from_file, d);
        ASSERT_NE(d.pixels, nullptr);
        EXPECT_EQ(d.width, truth.width);
        EXPECT_EQ(d.height, truth.height);
        EXPECT_EQ(d.components, c.components);
        if (d.width == truth.width && d.height == truth.height) {
            EXPECT_TRUE(pixels_match(d, truth, c.tolerance));
        }
    }
}

TEST(LoaderFormats, EveryFixtureDecodesFromFileAndMemoryToThePixelsBesideIt) {
    for (const format_case &c : cases)
        if (gradient_exact || c.tolerance != gradient) expect_decodes_as_beside(c);
}

TEST(LoaderFormats, DISABLED_KnownFaults) {
    for (const format_case &c : known_faults) expect_decodes_as_beside(c);
}

TEST(LoaderFormats, EveryFixtureHasACase) {
    std::set<std::string> listed;
    for (const format_case &c : cases) listed.insert(c.file);
    for (const format_case &c : known_faults) listed.insert(c.file);
    for (const auto &entry : std::filesystem::directory_iterator(format_path(""))) {
        std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".pam") {
            EXPECT_TRUE(listed.count(name)) << name;
        }
    }
}

} // namespace
