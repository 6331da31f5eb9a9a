// The installed package as a desktop starts it: the desktop entry named by AVGCOLOR_DESKTOP_ENTRY is
// read, its Exec line expanded the standard way with a picture (or with none, as from the application
// menu), and the program so named runs under the test's X display; its window is read back as text, a
// key ends it, and it must exit with 0. tools/test-package installs the package and runs this.
// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "tests/e2e/tool_window.h"
#include "tests/support/decoder_fixtures.h"
#include "tests/window/x11_helpers.h"

#include <X11/keysym.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

using decoder_fixtures::rgba_image;

namespace {

// The value of key in the [Desktop Entry] group, with the string escapes of the format undone.
std::optional<std::string> entry_value(const std::string &entry_text, const std::string &key) {
    std::istringstream in(entry_text);
    std::string line;
    bool in_group = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            in_group = line == "[Desktop Entry]";
            continue;
        }
        if (!in_group || line.compare(0, key.size() + 1, key + "=") != 0) continue;
        std::string raw = line.substr(key.size() + 1), value;
        for (size_t i = 0; i < raw.size(); i++) {
            if (raw[i] != '\\' || i + 1 == raw.size()) {
                value += raw[i];
                continue;
            }
            char c = raw[++i];
            value += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        }
        return value;
    }
    return std::nullopt;
}

// An Exec value split into arguments and its field codes expanded as a launcher does for one local
// file (none when file is empty): %f, %F, %u and %U give the file as one argument, %% a percent sign,
// %c the name, %k the entry's path, %i nothing without an icon given; deprecated codes vanish.
std::vector<std::string> expand_exec(const std::string &exec, const std::string &file,
                                     const std::string &name, const std::string &entry_path) {
    std::vector<std::string> args;
    std::string current;
    bool have_current = false, quoted = false;
    for (size_t i = 0; i < exec.size(); i++) {
        char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size()) {
                current += exec[++i];
            } else {
                current += c;
            }
        } else if (c == '"') {
            quoted = have_current = true;
        } else if (c == ' ') {
            if (have_current) args.push_back(current);
            current.clear();
            have_current = false;
        } else if (c == '%' && i + 1 < exec.size()) {
            char code = exec[++i];
            if (code == '%') {
                current += '%';
                have_current = true;
            } else if (code == 'f' || code == 'F' || code == 'u' || code == 'U') {
                // A field code for files stands alone as an argument; without a file it is no argument.
                if (!file.empty()) {
                    current += file;
                    have_current = true;
                }
            } else if (code == 'c') {
                current += name;
                have_current = true;
            } else if (code == 'k') {
                current += entry_path;
                have_current = true;
            }
        } else {
            current += c;
            have_current = true;
        }
    }
    if (have_current) args.push_back(current);
    return args;
}

TEST(ExecExpansion, FollowsTheDesktopEntryRules) {
    struct exec_case {
        const char *exec, *file;
        std::vector<std::string> want;
    } cases[] = {
        {"avgcolor %f", "/p/a b.png", {"avgcolor", "/p/a b.png"}},
        {"avgcolor %f", "", {"avgcolor"}},
        {"avgcolor %U", "/p/x.png", {"avgcolor", "/p/x.png"}},
        {"\"/opt/my tools/avgcolor\" --x=100%% %f",
         "/q.png",
         {"/opt/my tools/avgcolor", "--x=100%", "/q.png"}},
        {"sh -c \"echo \\\"\\$1\\\"\" %f", "/q.png", {"sh", "-c", "echo \"$1\"", "/q.png"}},
        {"avgcolor %d %f", "/q.png", {"avgcolor", "/q.png"}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(expand_exec(c.exec, c.file, "Name", "/e.desktop"), c.want);
    }
}

class InstalledEntry : public ::testing::Test {
  protected:
    void SetUp() override {
        const char *path = std::getenv("AVGCOLOR_DESKTOP_ENTRY");
        ASSERT_NE(path, nullptr) << "AVGCOLOR_DESKTOP_ENTRY names the installed desktop entry";
        entry_path = path;
        std::ifstream in(entry_path);
        ASSERT_TRUE(in) << entry_path;
        entry_text.assign(std::istreambuf_iterator<char>(in), {});
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr) << "no X display";
        char name[] = "/tmp/avgcolor-package-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override {
        if (pid > 0) wait_for_child(pid, 1);
        if (dpy) XCloseDisplay(dpy);
        if (!dir.empty() && std::system(("rm -rf '" + dir + "'").c_str()) != 0) ADD_FAILURE() << dir;
    }

    // Starts the entry's command for file (or none), reads the window until it shows want, then a key
    // ends it with exit code 0.
    void launch_and_expect(const std::string &file, const std::vector<std::string> &want) {
        auto exec = entry_value(entry_text, "Exec");
        ASSERT_TRUE(exec.has_value());
        std::vector<std::string> args =
            expand_exec(*exec, file, entry_value(entry_text, "Name").value_or(""), entry_path);
        ASSERT_FALSE(args.empty());
        std::vector<char *> argv;
        for (auto &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0) << argv[0];

        Window win = find_window_by_name(dpy, "Untitled", kTimeoutMs);
        ASSERT_NE(win, Window(0)) << "no window";
        XMoveWindow(dpy, win, 0, 0);
        XSync(dpy, False);
        ASSERT_TRUE(wait_for_size(dpy, win, 800, 600, kTimeoutMs));
        std::vector<std::string> expected = screen_rows(want), rows;
        expected.resize(37, std::string(100, ' '));
        poll_until([&] { return (rows = window_text(dpy, win)) == expected; }, kTimeoutMs);
        EXPECT_EQ(rows, expected) << "shown:\n" << join_rows(rows) << "expected:\n" << join_rows(expected);
        ASSERT_TRUE(focus_window(dpy, win, kTimeoutMs));
        tap_key(dpy, XK_space);
        EXPECT_EQ(wait_for_child(pid, kTimeoutMs), 0);
        pid = -1;
    }

    std::string entry_path, entry_text, dir;
    Display *dpy = nullptr;
    pid_t pid = -1;
};

TEST_F(InstalledEntry, IsAnApplicationThatTakesOneFile) {
    EXPECT_EQ(entry_value(entry_text, "Type"), "Application");
    EXPECT_EQ(entry_value(entry_text, "Terminal"), "false");
    auto exec = entry_value(entry_text, "Exec");
    ASSERT_TRUE(exec.has_value());
    EXPECT_NE(exec->find("%f"), std::string::npos) << *exec;
    EXPECT_NE(entry_value(entry_text, "MimeType").value_or("").find("image/png;"), std::string::npos);
}

TEST_F(InstalledEntry, OpensAPictureWithSpacesInItsPath) {
    std::string folder = dir + "/My Pictures";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // Distinct channels along both axes, so a swapped channel or a lost row changes the sums.
    rgba_image im{61, 47, {}};
    for (int32_t y = 0; y < im.height; y++)
        for (int32_t x = 0; x < im.width; x++)
            im.pixels.insert(im.pixels.end(), {uint8_t(x * 4), uint8_t(y * 5), uint8_t(x ^ y), 255});
    std::string path = folder + "/holiday 01.png";
    ASSERT_TRUE(stbi_write_png(path.c_str(), im.width, im.height, 4, im.pixels.data(), im.width * 4));
    launch_and_expect(path, report_lines(path, im.width, im.height, sums_of_rgba(im.pixels)));
}

TEST_F(InstalledEntry, FromTheMenuWithoutAFileAsksForOne) {
    launch_and_expect("", no_path_lines());
}

} // namespace
