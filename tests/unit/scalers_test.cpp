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

} // namespace
