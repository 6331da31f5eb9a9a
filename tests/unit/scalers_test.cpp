// The pixel-art upscalers: the reference vectors bit for bit through the loader's scaling step, the
// properties every scaler keeps on random images, worked examples of each algorithm, symmetries, and
// the scaling step's refusals.
#include "parts/video/image/image_internal.h"
#include "parts/video/image/scalers/scalers.h"
#include "tests/support/decoder_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using decoder_fixtures::fixture_path;
using decoder_fixtures::read_bytes;

// Just enough JSON for the vector files: objects, arrays, strings without escapes, integers.
struct json {
    std::string text;                   // a string, or the digits of a number
    std::map<std::string, json> fields; // an object
    std::vector<json> items;            // an array

    const json &operator[](const std::string &key) const { return fields.at(key); }
    int number() const { return std::stoi(text); }
};

struct json_reader {
    const std::string &s;
    size_t at = 0;

    void blanks() {
        while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) at++;
    }
    std::string string() {
        size_t end = s.find('"', at + 1);
        std::string out = s.substr(at + 1, end - at - 1);
        at = end + 1;
        return out;
    }
    json value() {
        blanks();
        json v;
        if (s[at] == '{' || s[at] == '[') {
            const bool object = s[at++] == '{';
            for (blanks(); s[at] != '}' && s[at] != ']'; blanks()) {
                if (s[at] == ',') at++, blanks();
                if (object) {
                    std::string key = string();
                    blanks(), at++; // the colon
                    v.fields[key] = value();
                } else {
                    v.items.push_back(value());
                }
            }
            at++;
        } else if (s[at] == '"') {
            v.text = string();
        } else {
            size_t end = s.find_first_of(",}] \n", at);
            v.text = s.substr(at, end - at), at = end;
        }
        return v;
    }
};

json read_json(const std::string &name) {
    std::vector<uint8_t> bytes = read_bytes(fixture_path("scalers/" + name));
    std::string text(bytes.begin(), bytes.end());
    return json_reader{text}.value();
}

// An image of 32-bit values 0xRRGGBBAA (as the vectors write them), row-major.
struct image {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> px;

    uint32_t &at(int32_t x, int32_t y) { return px[size_t(y) * width + x]; }
    uint32_t at(int32_t x, int32_t y) const { return px[size_t(y) * width + x]; }
    bool operator==(const image &o) const { return width == o.width && height == o.height && px == o.px; }
};

image from_json(const json &j) {
    image im{j["width"].number(), j["height"].number(), {}};
    for (const json &row : j["rows"].items)
        for (size_t i = 0; i < row.text.size(); i += 9)
            im.px.push_back(uint32_t(std::stoul(row.text.substr(i, 8), nullptr, 16)));
    EXPECT_EQ(im.px.size(), size_t(im.width) * im.height);
    return im;
}

std::vector<uint8_t> to_bytes(const image &im) {
    std::vector<uint8_t> out;
    for (uint32_t v : im.px)
        out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    return out;
}

image from_bytes(const uint8_t *p, int32_t width, int32_t height) {
    image im{width, height, {}};
    for (size_t i = 0; i < size_t(width) * height * 4; i += 4)
        im.px.push_back(uint32_t(p[i]) << 24 | p[i + 1] << 16 | p[i + 2] << 8 | p[i + 3]);
    return im;
}

int scaler_index(const std::string &keyword) {
    for (int s = 0; s < image_scaler_count; s++)
        if (keyword == image_scaler_names[s]) return s;
    ADD_FAILURE() << keyword;
    return 0;
}

// Scales through the loader's scaling step, as a decoded image would be.
image scale(const image &in, int scaler) {
    std::vector<uint8_t> bytes = to_bytes(in);
    decoded_image d;
    d.pixels = static_cast<uint8_t *>(std::malloc(bytes.size()));
    std::memcpy(d.pixels, bytes.data(), bytes.size());
    d.width = in.width, d.height = in.height, d.components = 4;
    image_scale(d, scaler);
    image out = from_bytes(d.pixels, d.width, d.height);
    std::free(d.pixels);
    return out;
}
image scale(const image &in, const std::string &keyword) {
    return scale(in, scaler_index(keyword));
}

const char *const keywords[] = {"SXBR2", "SXBR3", "SXBR4", "MMPX2", "HQ2XA", "HQ2XB", "HQ3XA", "HQ3XB"};

TEST(Scalers, EveryKeywordReproducesTheReferenceVectors) {
    for (const char *file : {"dot5.json", "diag6.json", "checker6.json"}) {
        const json vectors = read_json(file);
        const image input = from_json(vectors["input"]);
        ASSERT_EQ(vectors["outputs"].fields.size(), std::size(keywords)) << file;
        for (const char *keyword : keywords) {
            const image expected = from_json(vectors["outputs"][keyword]);
            const image got = scale(input, keyword);
            ASSERT_EQ(got.width, expected.width) << file << " " << keyword;
            ASSERT_EQ(got.height, expected.height) << file << " " << keyword;
            int wrong = 0;
            for (size_t i = 0; i < got.px.size(); i++) wrong += got.px[i] != expected.px[i];
            EXPECT_EQ(wrong, 0) << file << " " << keyword;
        }
    }
}

// Random images of a few colours (so equal neighbours and edges are common), alpha included, over
// sizes that reach every border case: a single pixel, single rows and columns, odd sizes.
std::vector<image> random_images(uint32_t seed, int count) {
    std::mt19937 rng(seed);
    const int sizes[][2] = {{1, 1}, {1, 5}, {6, 1}, {2, 3}, {7, 6}, {13, 9}};
    std::vector<image> out;
    for (int n = 0; n < count; n++) {
        const auto &size = sizes[n % std::size(sizes)];
        std::vector<uint32_t> palette(2 + rng() % 3);
        for (uint32_t &c : palette) c = rng() % 4 ? uint32_t(rng()) | 0xFF : uint32_t(rng());
        image im{size[0], size[1], {}};
        for (int i = 0; i < size[0] * size[1]; i++)
            im.px.push_back(n % 5 == 4 ? uint32_t(rng()) : palette[rng() % palette.size()]);
        out.push_back(im);
    }
    return out;
}

uint8_t channel_of(uint32_t v, int c) {
    return uint8_t(v >> (24 - 8 * c));
}

TEST(Scalers, SizeFlatAreasSinglePixelsAndChannelRange) {
    for (const char *keyword : keywords) {
        SCOPED_TRACE(keyword);
        const int factor = image_scaler_factors[scaler_index(keyword)];
        for (const image &in : random_images(7, 60)) {
            const image out = scale(in, keyword);
            ASSERT_EQ(out.width, in.width * factor);
            ASSERT_EQ(out.height, in.height * factor);
            // Every channel stays within the input's range of that channel.
            for (int c = 0; c < 4; c++) {
                auto by_channel = [c](uint32_t a, uint32_t b) { return channel_of(a, c) < channel_of(b, c); };
                const auto [in_lo, in_hi] = std::minmax_element(in.px.begin(), in.px.end(), by_channel);
                const auto [out_lo, out_hi] = std::minmax_element(out.px.begin(), out.px.end(), by_channel);
                EXPECT_GE(channel_of(*out_lo, c), channel_of(*in_lo, c)) << c;
                EXPECT_LE(channel_of(*out_hi, c), channel_of(*in_hi, c)) << c;
            }
            // A single colour, or a single pixel, gives copies of it.
            image flat = in;
            std::fill(flat.px.begin(), flat.px.end(), in.px[0]);
            const image flat_out = scale(flat, keyword);
            EXPECT_TRUE(std::all_of(flat_out.px.begin(), flat_out.px.end(),
                                    [&](uint32_t v) { return v == in.px[0]; }));
        }
        for (uint32_t colour : {0x00000000u, 0x12345678u, 0xFFFFFFFFu, 0xC8282800u}) {
            const image out = scale(image{1, 1, {colour}}, keyword);
            EXPECT_EQ(out, (image{factor, factor, std::vector<uint32_t>(size_t(factor * factor), colour)}));
        }
    }
}

TEST(Scalers, MmpxOnlyCopiesInputColours) {
    for (const image &in : random_images(11, 60)) {
        const std::set<uint32_t> colours(in.px.begin(), in.px.end());
        for (uint32_t v : scale(in, "MMPX2").px) EXPECT_TRUE(colours.count(v)) << std::hex << v;
    }
}

// The mirrorings and turns of the square, as image transforms.
image transformed(const image &in, bool transpose, bool flip_x, bool flip_y) {
    image out{transpose ? in.height : in.width, transpose ? in.width : in.height, in.px};
    for (int32_t y = 0; y < out.height; y++)
        for (int32_t x = 0; x < out.width; x++) {
            const int32_t sx = flip_x ? out.width - 1 - x : x, sy = flip_y ? out.height - 1 - y : y;
            out.at(x, y) = transpose ? in.at(sy, sx) : in.at(sx, sy);
        }
    return out;
}

struct symmetry {
    const char *name;
    bool transpose, flip_x, flip_y;
};
const symmetry mirrors[] = {{"left-right", false, true, false},
                            {"top-bottom", false, false, true},
                            {"transpose", true, false, false},
                            {"half turn", false, true, true}};

// hqx's tables and colour tests, and MMPX's rules, treat all directions alike: scaling a mirrored or
// transposed image gives the mirrored or transposed result.
TEST(Scalers, HqxAndMmpxCommuteWithMirroringAndTransposition) {
    for (const char *keyword : {"MMPX2", "HQ2XA", "HQ2XB", "HQ3XA", "HQ3XB"})
        for (const symmetry &s : mirrors)
            for (const image &in : random_images(23, 30)) {
                const image direct = transformed(scale(in, keyword), s.transpose, s.flip_x, s.flip_y);
                EXPECT_EQ(scale(transformed(in, s.transpose, s.flip_x, s.flip_y), keyword), direct)
                    << keyword << " " << s.name << " " << in.width << "x" << in.height;
            }
}

// Super-xBR breaks ties towards one diagonal, so only the half turn is a symmetry, and only away from
// the edges, where the lattice is not symmetric.
TEST(Scalers, SuperXbrIsPointSymmetricAwayFromTheBorder) {
    for (const image &in : random_images(31, 60)) {
        if (in.width < 5 || in.height < 5) continue;
        const image direct = transformed(scale(in, "SXBR2"), false, true, true);
        const image turned = scale(transformed(in, false, true, true), "SXBR2");
        // Within 4 output pixels of an edge the clamped border breaks the symmetry.
        for (int32_t y = 5; y < direct.height - 5; y++)
            for (int32_t x = 5; x < direct.width - 5; x++)
                ASSERT_EQ(turned.at(x, y), direct.at(x, y)) << x << "," << y;
    }
}

image filled(int32_t width, int32_t height, uint32_t colour) {
    return {width, height, std::vector<uint32_t>(size_t(width) * height, colour)};
}

TEST(Scalers, HqxWorkedExamples) {
    // An isolated pixel on a background it differs from: a mix towards the background in the corners.
    const uint32_t P = 0xC82828FF, B = 0x1414DCFF;
    image dot = filled(5, 5, B);
    dot.at(2, 2) = P;
    for (const char *keyword : {"HQ2XA", "HQ2XB", "HQ3XA", "HQ3XB"}) {
        SCOPED_TRACE(keyword);
        const int f = keyword[2] - '0';
        const image out = scale(dot, keyword);
        for (int32_t y = 0; y < out.height; y++)
            for (int32_t x = 0; x < out.width; x++) {
                const int bx = x - 2 * f, by = y - 2 * f;
                const bool inside = bx >= 0 && bx < f && by >= 0 && by < f;
                const bool corner = (bx == 0 || bx == f - 1) && (by == 0 || by == f - 1);
                uint32_t expected = !inside ? B : f == 2 ? 0xB1253EFF : corner ? 0x6E1E82FF : P;
                EXPECT_EQ(out.at(x, y), expected) << x << "," << y;
            }
    }

    // Grey beside a slightly greener grey: close for A (blended), distant for B (kept apart). The
    // same for opaque black beside transparent black, where only B looks at alpha.
    struct pair_case {
        const char *keyword;
        uint32_t left, right, row[4];
    };
    const pair_case pairs[] = {
        {"HQ2XA", 0x646464FF, 0x647864FF, {0x646464FF, 0x646964FF, 0x647364FF, 0x647864FF}},
        {"HQ2XB", 0x646464FF, 0x647864FF, {0x646464FF, 0x646464FF, 0x647864FF, 0x647864FF}},
        {"HQ2XA", 0x000000FF, 0x00000000, {0x000000FF, 0x000000BF, 0x0000003F, 0x00000000}},
        {"HQ2XB", 0x000000FF, 0x00000000, {0x000000FF, 0x000000FF, 0x00000000, 0x00000000}},
    };
    for (const pair_case &c : pairs) {
        const image out = scale(image{2, 1, {c.left, c.right}}, c.keyword);
        const std::vector<uint32_t> row(std::begin(c.row), std::end(c.row));
        EXPECT_EQ(out, (image{4, 2, {row[0], row[1], row[2], row[3], row[0], row[1], row[2], row[3]}}))
            << c.keyword << " " << std::hex << c.right;
    }
}

TEST(Scalers, MmpxWorkedExamples) {
    const uint32_t white = 0xFFFFFFFF, black = 0x000000FF;
    // An isolated pixel stays a plain block.
    image dot = filled(5, 5, white);
    dot.at(2, 2) = black;
    image block = filled(10, 10, white);
    for (int32_t y = 4; y < 6; y++)
        for (int32_t x = 4; x < 6; x++) block.at(x, y) = black;
    EXPECT_EQ(scale(dot, "MMPX2"), block);

    // A 45-degree line closes its staircase into a band three sub-pixels wide; its end blocks stay
    // square.
    image line = filled(8, 8, white);
    for (int32_t i = 1; i <= 6; i++) line.at(i, i) = black;
    const image out = scale(line, "MMPX2");
    for (int32_t j = 0; j < 16; j++)
        for (int32_t i = 0; i < 16; i++) {
            const bool band = std::abs(i - j) <= 1 && i >= 2 && i <= 13 && j >= 2 && j <= 13;
            EXPECT_EQ(out.at(i, j), band ? black : white) << i << "," << j;
        }

    // The tip of a bright triangle on a dark sky loses the upper half of its block; on a sky of the
    // same brightness it keeps it.
    const uint32_t yellow = 0xFFFF00FF;
    for (uint32_t sky : {black, 0xAAAAAAFFu}) {
        image triangle = filled(7, 6, sky);
        triangle.at(3, 2) = yellow;
        for (int32_t x = 2; x <= 4; x++) triangle.at(x, 3) = yellow;
        for (int32_t x = 1; x <= 5; x++) triangle.at(x, 4) = yellow;
        const image t = scale(triangle, "MMPX2");
        const uint32_t top = sky == black ? black : yellow;
        EXPECT_EQ(t.at(6, 4), top) << std::hex << sky;
        EXPECT_EQ(t.at(7, 4), top) << std::hex << sky;
        EXPECT_EQ(t.at(6, 5), yellow) << std::hex << sky;
        EXPECT_EQ(t.at(7, 5), yellow) << std::hex << sky;
    }
}

uint32_t grey(int v) {
    return uint32_t(v) * 0x010101u | 0xFF000000u;
} // as the scalers hold a pixel
uint32_t grey_rgba(int v) {
    return uint32_t(v) * 0x01010100u | 0xFFu;
} // as the tests write one

TEST(Scalers, SuperXbrInterpolationStep) {
    // A 90 background with the "\\" diagonal 0, 80, 200, 100: "\\" is smoother, and the taps give 163.33,
    // rounded up. Mirrored left-right, the same value comes along "/".
    uint32_t w[16];
    std::fill(std::begin(w), std::end(w), grey(90));
    w[0] = grey(0), w[5] = grey(80), w[10] = grey(200), w[15] = grey(100);
    EXPECT_EQ(super_xbr_interpolate(w, 1), grey(164));
    uint32_t mirrored[16];
    for (int i = 0; i < 16; i++) mirrored[i] = w[(i / 4) * 4 + 3 - i % 4];
    EXPECT_EQ(super_xbr_interpolate(mirrored, 1), grey(164));

    // On a tie "/" wins: a white pixel on it counts with the inner tap, one on "\\" not at all.
    std::fill(std::begin(w), std::end(w), grey(0));
    w[6] = grey(255);
    EXPECT_EQ(super_xbr_interpolate(w, 1), grey(161));
    std::swap(w[5], w[6]);
    EXPECT_EQ(super_xbr_interpolate(w, 1), grey(0));
}

TEST(Scalers, SuperXbrKeepsLinesAndEdges) {
    // A one-pixel diagonal line stays one pixel wide, with a 83 seam on both sides.
    for (bool rising : {false, true}) {
        image line = filled(12, 12, grey_rgba(255));
        for (int32_t i = 0; i < 12; i++) line.at(rising ? 11 - i : i, i) = grey_rgba(0);
        const image out = scale(line, "SXBR2");
        for (int32_t y = 4; y < 20; y++)
            for (int32_t x = 4; x < 20; x++) {
                const int off = std::abs((rising ? 23 - x : x) - y);
                EXPECT_EQ(out.at(x, y), grey_rgba(off == 0   ? 0
                                                  : off == 1 ? 83
                                                             : 255))
                    << rising << " " << x << "," << y;
            }
    }

    // A vertical edge stays straight: below the top rows every row is the same ramp, and the
    // transposed edge gives the transposed result.
    image edge = filled(6, 6, grey_rgba(255));
    for (int32_t y = 0; y < 6; y++)
        for (int32_t x = 0; x < 3; x++) edge.at(x, y) = grey_rgba(0);
    const image out = scale(edge, "SXBR2");
    const int ramp[12] = {0, 0, 0, 0, 0, 48, 209, 255, 255, 255, 255, 255};
    for (int32_t y = 4; y < 12; y++)
        for (int32_t x = 0; x < 12; x++) EXPECT_EQ(out.at(x, y), grey_rgba(ramp[x])) << x << "," << y;
    EXPECT_EQ(scale(transformed(edge, true, false, false), "SXBR2"), transformed(out, true, false, false));

    // An isolated dot becomes a blot leaning along "/", symmetric under transposition and the half turn.
    image dot = filled(7, 7, grey_rgba(255));
    dot.at(3, 3) = grey_rgba(0);
    const image blot = scale(dot, "SXBR2");
    EXPECT_EQ(transformed(blot, true, false, false), blot);
    EXPECT_EQ(transformed(blot, false, true, true), blot);
}

// The scaling step leaves the pixels as they were, with a warning, for an unknown scaler and for a
// result beyond the loader's limits; it never touches the pixels before the size is allowed, so a
// claimed size larger than the buffer is safe here.
struct ScaleRefusals : decoder_fixtures::DecoderLog {};

TEST_F(ScaleRefusals, UnknownScalersAndOversizedResultsKeepThePixels) {
    struct refusal {
        int scaler;
        int32_t width, height;
        const char *warning;
    };
    const refusal cases[] = {
        {9, 2, 2, "Unsupported scaler 9"},
        {-1, 2, 2, "Unsupported scaler -1"},
        {5, 40000, 1, "Image too large (80000 x 2)"},
        {3, 1, 20000, "Image too large (4 x 80000)"},
        {7, 20000, 20000, "Image too large (60000 x 60000)"},
    };
    for (const refusal &c : cases) {
        decoded_image d;
        d.pixels = static_cast<uint8_t *>(std::malloc(16));
        uint8_t *before = d.pixels;
        d.width = c.width, d.height = c.height;
        std::string log = logged([&] { image_scale(d, c.scaler); });
        EXPECT_TRUE(has_entry(log, "WARN", c.warning)) << log;
        EXPECT_EQ(log.find("Scaler "), std::string::npos) << log;
        EXPECT_EQ(d.pixels, before);
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        std::free(d.pixels);
    }
    decoded_image d;
    d.pixels = static_cast<uint8_t *>(std::calloc(6, 4));
    d.width = 3, d.height = 2;
    std::string log = logged([&] { image_scale(d, 2); });
    EXPECT_TRUE(has_entry(log, "INFO", "Scaler 2: (3 x 2) -> (9 x 6)")) << log;
    EXPECT_EQ(d.width, 9);
    EXPECT_EQ(d.height, 6);
    std::free(d.pixels);
}

} // namespace
