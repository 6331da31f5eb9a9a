// The early decode of the image a program will load: the load it was started for gets the pixels and
// the log lines a load of its own would have made, where it would have made them; every other load, and
// a load of a file changed since, gets exactly what it would have got without it.
#include "libzv/src/logging/logging.h"
#include "libzv/src/strings/zvs.h"
#include "libzv/video/images.h"
#include "parts/video/image/early_decode.h"
#include "parts/video/image/image.h"
#include "tests/support/decoder_fixtures.h"
#include "tests/support/runtime_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using decoder_fixtures::fixture_path;

std::string read_bytes(const std::string &path) {
    std::vector<uint8_t> bytes = decoder_fixtures::read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// What a load produced: its handle's image (size, mode, cells) and its log lines without their times.
struct outcome {
    bool loaded = false;
    int32_t width = 0, height = 0, mode = 0;
    std::vector<uint32_t> cells;
    std::vector<std::string> log;
};

std::vector<std::string> untimed_lines(const std::string &log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        // "[seconds] LEVEL scope file: function: line: message"
        size_t end = line.rfind('[', 0) == 0 ? line.find("] ") : std::string::npos;
        lines.push_back(end == std::string::npos ? line : line.substr(end + 2));
    }
    return lines;
}

struct EarlyDecode : RuntimeScreen {
    std::string dir;

    void SetUp() override {
        RuntimeScreen::SetUp();
        screen_image(16, 16);
        char pattern[] = "/tmp/zv-early-decode-XXXXXX";
        dir = mkdtemp(pattern);
        decoder_fixtures::DecoderLog::configure(true);
    }
    void TearDown() override {
        early_decode_drop();
        decoder_fixtures::DecoderLog::configure(false);
        std::error_code failed;
        std::filesystem::remove_all(dir, failed);
        RuntimeScreen::TearDown();
    }

    std::string copy_fixture(const std::string &fixture, const std::string &name) {
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << read_bytes(fixture_path(fixture));
        return path;
    }

    static outcome load(const std::string &name, int32_t mode, const char *requirements, int32_t passed) {
        zvs *n = zvs_new_txt_len(name.data(), int32_t(name.size()));
        zvs *r = zvs_new_txt(requirements ? requirements : "");
        testing::internal::CaptureStderr();
        int32_t h = func__loadimage(n, mode, r, passed);
        outcome o;
        o.log = untimed_lines(testing::internal::GetCapturedStderr());
        if (h < -1 && h < SOFTWARE_IMG_HANDLE_MIN) { // a hardware image: its size only
            o.loaded = true;
            o.width = func__width(h, 1), o.height = func__height(h, 1), o.mode = 33;
            sub__freeimage(h, 1);
        } else if (h < -1) {
            const img_struct &im = img[-h];
            o.loaded = true;
            o.width = im.width, o.height = im.height, o.mode = im.mode;
            if (im.mode == 32) {
                const auto *px = reinterpret_cast<const uint32_t *>(im.pixels);
                o.cells.assign(px, px + size_t(im.width) * im.height);
            } else {
                o.cells.assign(im.pixels, im.pixels + size_t(im.width) * im.height);
            }
            sub__freeimage(h, 1);
        }
        return o;
    }

    static void expect_same(const outcome &got, const outcome &want, const std::string &what) {
        EXPECT_EQ(got.loaded, want.loaded) << what;
        EXPECT_EQ(got.width, want.width) << what;
        EXPECT_EQ(got.height, want.height) << what;
        EXPECT_EQ(got.mode, want.mode) << what;
        EXPECT_EQ(got.cells, want.cells) << what;
        EXPECT_EQ(got.log, want.log) << what;
    }
};

TEST_F(EarlyDecode, TheLoadItWasStartedForGetsWhatItsOwnDecodeWouldGive) {
    // One file per decoder of the chain that reads files, and files no decoder reads.
    const char *fixtures[] = {"loader/rgba3x2.png",    "loader/graya2x2.png", "formats/jpeg_420.jpg",
                              "formats/jpeg_grey.jpg", "loader/rgba3x2.qoi",  "loader/inflates-8mib.png"};
    for (const char *fixture : fixtures) {
        std::string path = copy_fixture(fixture, "image");
        outcome plain = load(path, 32, nullptr, 1);
        early_decode_start(path);
        outcome early = load(path, 32, nullptr, 1);
        expect_same(early, plain, fixture);
        // Taken once: the next load decodes on its own.
        expect_same(load(path, 32, nullptr, 1), plain, std::string(fixture) + ", loaded again");
    }
}

TEST_F(EarlyDecode, AnyOtherLoadDropsItAndLoadsAsUsual) {
    std::string path = copy_fixture("loader/rgba3x2.png", "image.png");
    std::string other = copy_fixture("loader/graya2x2.png", "other.png");
    std::string bytes = read_bytes(path);
    struct request {
        const char *what;
        std::string name;
        int32_t mode;
        const char *requirements;
        int32_t passed;
    } requests[] = {
        {"another file", other, 32, nullptr, 1},
        {"the same file by another name", dir + "/./image.png", 32, nullptr, 1},
        {"8 bits", path, 256, nullptr, 1},
        {"adaptive 8 bits", path, 257, nullptr, 1},
        {"a hardware image", path, 33, nullptr, 1},
        {"no mode, 32 bits by default", path, 0, nullptr, 0},
        {"a scaler", path, 32, "hq2xa", 3},
        {"the same bytes from memory", bytes, 32, "MEMORY", 3},
    };
    for (const request &r : requests) {
        outcome plain = load(r.name, r.mode, r.requirements, r.passed);
        early_decode_start(path);
        expect_same(load(r.name, r.mode, r.requirements, r.passed), plain, r.what);
        // The early result is gone: the file it was for now loads on its own, with its own log lines.
        outcome own = load(path, 32, nullptr, 1);
        expect_same(own, load(path, 32, nullptr, 1), std::string(r.what) + ", then the file itself");
    }
}

TEST_F(EarlyDecode, AFileChangedSinceGivesItsNewContents) {
    struct change {
        const char *what;
        // False when the change could not be made.
        bool (*apply)(const std::string &path, const std::string &dir);
    } changes[] = {
        {"rewritten with another image",
         [](const std::string &path, const std::string &) {
             std::ofstream out(path, std::ios::binary | std::ios::trunc);
             out << read_bytes(fixture_path("formats/jpeg_444.jpg"));
             return bool(out);
         }},
        {"replaced by another file under its name",
         [](const std::string &path, const std::string &dir) {
             std::string fresh = dir + "/fresh";
             std::ofstream(fresh, std::ios::binary) << read_bytes(fixture_path("loader/gray2x2.png"));
             std::error_code failed;
             std::filesystem::rename(fresh, path, failed);
             return !failed;
         }},
        {"touched", // the same bytes, a new modification time
         [](const std::string &path, const std::string &) {
             std::error_code failed;
             auto t = std::filesystem::last_write_time(path, failed);
             if (!failed) std::filesystem::last_write_time(path, t - std::chrono::seconds(3600), failed);
             return !failed;
         }},
        {"removed",
         [](const std::string &path, const std::string &) {
             std::error_code failed;
             return std::filesystem::remove(path, failed);
         }},
    };
    for (const change &c : changes) {
        // Changed while the early decode runs or after: either way the load sees the file as it is now.
        for (bool finished_first : {false, true}) {
            std::string path = copy_fixture("loader/rgba3x2.png", "image.png");
            early_decode_start(path);
            if (finished_first) early_decode_wait_for_tests();
            // Windows keeps a file that is being read from being replaced or removed: then it changes
            // once the early decode has closed it.
            if (!c.apply(path, dir)) {
                early_decode_wait_for_tests();
                ASSERT_TRUE(c.apply(path, dir)) << c.what;
            }
            outcome early = load(path, 32, nullptr, 1);
            expect_same(early, load(path, 32, nullptr, 1), c.what);
        }
    }
}

TEST_F(EarlyDecode, AFailedEarlyDecodeLeavesTheLoadToRunItsChain) {
    // No decoder reads these: the load logs every attempt itself and returns -1.
    for (const std::string &bytes : {std::string("not an image"), std::string("\x89PNG\r\n\x1a\n", 8)}) {
        std::string path = dir + "/broken.png";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        outcome plain = load(path, 32, nullptr, 1);
        EXPECT_FALSE(plain.loaded);
        early_decode_start(path);
        expect_same(load(path, 32, nullptr, 1), plain, bytes);
    }
}

TEST_F(EarlyDecode, WithTheLogOffNothingIsWritten) {
    libzv_log_reset_for_tests();
    std::string path = copy_fixture("loader/rgba3x2.png", "image.png");
    outcome plain = load(path, 32, nullptr, 1);
    early_decode_start(path);
    outcome early = load(path, 32, nullptr, 1);
    EXPECT_TRUE(early.log.empty());
    expect_same(early, plain, "log off");
}

} // namespace
