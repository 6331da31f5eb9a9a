// Helpers for the image decoders' tests: fixture files and the pixels they should decode to, little-
// endian byte building for crafted files, and a fixture that captures the image scope's log.
#pragma once

#include "libzv/src/logging/logging.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace decoder_fixtures {

inline std::string fixture_path(const std::string &name) {
    return std::string(ZV_FIXTURES) + "/" + name;
}

inline std::vector<uint8_t> read_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Pixels as red, green, blue, alpha bytes, rows top to bottom.
struct rgba_image {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// Reads a binary PPM (P6, made opaque) or a PAM with TUPLTYPE RGB_ALPHA (P7), maxval 255.
inline rgba_image read_netpbm(const std::string &path) {
    std::vector<uint8_t> bytes = read_bytes(path);
    std::string text(bytes.begin(), bytes.end());
    rgba_image image;
    size_t body;
    int depth;
    if (text.compare(0, 2, "P6") == 0) {
        std::istringstream header(text.substr(2));
        int maxval;
        header >> image.width >> image.height >> maxval;
        body = 2 + size_t(header.tellg()) + 1; // one blank after maxval
        depth = 3;
    } else {
        auto field = [&](const char *name) {
            return std::atoi(text.c_str() + text.find(name) + std::strlen(name));
        };
        image.width = field("WIDTH ");
        image.height = field("HEIGHT ");
        depth = field("DEPTH ");
        body = text.find("ENDHDR\n") + 7;
    }
    EXPECT_EQ(bytes.size() - body, size_t(image.width) * image.height * depth) << path;
    for (size_t i = body; i + depth <= bytes.size(); i += depth) {
        image.pixels.insert(image.pixels.end(), bytes.begin() + i, bytes.begin() + i + depth);
        if (depth == 3) image.pixels.push_back(0xFF);
    }
    return image;
}

// A decoder's result, owned and released with free() as the loader does.
struct decoded {
    uint8_t *pixels = nullptr;
    int32_t width = -1, height = -1, components = -1;
    decoded() = default;
    decoded(const decoded &) = delete;
    decoded &operator=(const decoded &) = delete;
    ~decoded() { std::free(pixels); }
    std::vector<uint8_t> bytes() const {
        return pixels ? std::vector<uint8_t>(pixels, pixels + size_t(width) * height * 4)
                      : std::vector<uint8_t>();
    }
    // The pixel at column x, row y (top row 0) as 0xRRGGBBAA.
    uint32_t at(int32_t x, int32_t y) const {
        const uint8_t *p = pixels + (size_t(y) * width + x) * 4;
        return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    }
};

// Appends little-endian values to a byte vector.
struct byte_builder {
    std::vector<uint8_t> bytes;
    byte_builder &u8(uint32_t v) {
        bytes.push_back(uint8_t(v));
        return *this;
    }
    byte_builder &u16(uint32_t v) { return u8(v).u8(v >> 8); }
    byte_builder &u32(uint32_t v) { return u16(v).u16(v >> 16); }
    byte_builder &append(const std::vector<uint8_t> &more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    byte_builder &fill(size_t n, uint8_t v) {
        bytes.insert(bytes.end(), n, v);
        return *this;
    }
};

// Turns the image log on at TRACE on standard error for the test, and back off after it.
struct DecoderLog : ::testing::Test {
    void SetUp() override { configure(true); }
    void TearDown() override { configure(false); }

    // Runs f with standard error captured; returns what the log wrote.
    template <class F> std::string logged(F f) {
        testing::internal::CaptureStderr();
        f();
        return testing::internal::GetCapturedStderr();
    }

    struct entry {
        std::string level, message;
    };
    // The entries of a captured log in the image scope, in order.
    static std::vector<entry> entries(const std::string &log) {
        std::vector<entry> out;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);) {
            size_t scope = line.find(" libzv-image ");
            if (line[0] != '[' || scope == std::string::npos) continue;
            size_t level = line.find(' ') + 1;
            // The message follows the call site's ": LINE: ".
            size_t at = scope;
            while ((at = line.find(": ", at)) != std::string::npos) {
                size_t digits = at + 2, end = line.find_first_not_of("0123456789", digits);
                if (end != digits && end != std::string::npos && line.compare(end, 2, ": ") == 0) {
                    out.push_back({line.substr(level, scope - level), line.substr(end + 2)});
                    break;
                }
                at = digits;
            }
        }
        return out;
    }

    // Whether the log holds an entry of that level in the image scope with exactly that message.
    static bool has_entry(const std::string &log, const char *level, const std::string &message) {
        for (const entry &e : entries(log))
            if (e.level == level && e.message == message) return true;
        return false;
    }

    // The image scope's log to standard error at every level (on), or the log off.
    static void configure(bool on) {
        if (on) {
            setenv("ZORVIK_LOG_HANDLERS", "console", 1);
            setenv("ZORVIK_LOG_SCOPES", "libzv-image", 1);
            setenv("ZORVIK_LOG_LEVEL", "trace", 1);
        } else {
            for (const char *v : {"ZORVIK_LOG_HANDLERS", "ZORVIK_LOG_SCOPES", "ZORVIK_LOG_LEVEL"})
                unsetenv(v);
        }
        libzv_log_reset_for_tests();
        libzv_log_init();
    }
};

using memory_entry = uint8_t *(*)(const void *, size_t, int32_t *, int32_t *, int32_t *);
using file_entry = uint8_t *(*)(const char *, int32_t *, int32_t *, int32_t *);

// A decoder's tests: its two entry points with the log captured, and the checks every case makes.
// thrown_prefix starts the WARN message of errors caught at the entry point.
template <memory_entry from_memory, file_entry from_file> struct DecoderTest : DecoderLog {
    // Decodes bytes into d; returns the log it wrote.
    std::string decode(decoded &d, const std::vector<uint8_t> &bytes) {
        return logged(
            [&] { d.pixels = from_memory(bytes.data(), bytes.size(), &d.width, &d.height, &d.components); });
    }
    std::string decode_file(decoded &d, const std::string &path) {
        return logged([&] { d.pixels = from_file(path.c_str(), &d.width, &d.height, &d.components); });
    }

    static void expect_pixels(const decoded &d, const rgba_image &truth) {
        ASSERT_NE(d.pixels, nullptr);
        EXPECT_EQ(d.width, truth.width);
        EXPECT_EQ(d.height, truth.height);
        EXPECT_EQ(d.components, 4);
        EXPECT_EQ(d.bytes(), truth.pixels);
    }

    // Each fixture file decodes, without a warning, to the pixels of its truth file.
    void expect_fixtures_decode(const std::vector<std::pair<const char *, const char *>> &file_and_truth) {
        for (auto &[file, truth] : file_and_truth) {
            SCOPED_TRACE(file);
            decoded d;
            std::string log = decode_file(d, fixture_path(file));
            expect_pixels(d, read_netpbm(fixture_path(truth)));
            EXPECT_EQ(log.find(" WARN "), std::string::npos) << log;
        }
    }

    // The bytes are refused with that WARN message. A refusal is a normal return, which reports 4
    // components; an error caught at the entry point returns at once. The size is never set.
    void expect_refusal(const std::vector<uint8_t> &bytes, const std::string &message,
                        const std::string &thrown_prefix) {
        decoded d;
        std::string log = decode(d, bytes);
        EXPECT_EQ(d.pixels, nullptr);
        EXPECT_TRUE(has_entry(log, "WARN", message)) << log;
        EXPECT_EQ(d.components, message.rfind(thrown_prefix, 0) == 0 ? -1 : 4);
        EXPECT_EQ(d.width, -1);
    }
};

} // namespace decoder_fixtures
