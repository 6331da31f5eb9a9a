// The URI lists an X drop arrives in (text/uri-list): file URIs of this host become local paths,
// everything else is skipped.
#include "libzv/platform/linux/uri_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(UriList, FileUrisBecomeLocalPaths) {
    // The scheme and localhost match in either case, and a % needs two hex digits after it, also
    // in either case. An escaped zero byte is refused, while an unescaped space is accepted as it
    // is.
    struct {
        const char *uri;
        const char *path; // null: refused
    } cases[] = {
        {"file:///a%20b", "/a b"},
        {"file://localhost/x", "/x"},
        {"FILE://LocalHost/x/y.png", "/x/y.png"},
        {"file:///%E2%82%AC%2f%41", "/\xE2\x82\xAC/A"},
        {"file:///plain/name with space", "/plain/name with space"},
        {"file://otherhost/x", nullptr},
        {"http://example.com/a.png", nullptr},
        {"file:/x", nullptr},
        {"file://", nullptr},
        {"file:///bad%2", nullptr},
        {"file:///bad%", nullptr},
        {"file:///bad%zz", nullptr},
        {"file:///nul%00byte", nullptr},
    };
    for (auto &c : cases) {
        // A refused URI must leave the caller's string as it was, so the path starts with a value
        // that no case produces.
        std::string path = "unchanged";
        bool ok = file_uri_to_path(c.uri, &path);
        EXPECT_EQ(ok, c.path != nullptr) << c.uri;
        EXPECT_EQ(path, c.path ? c.path : "unchanged") << c.uri;
    }
}

TEST(UriList, ListsSkipCommentsAndOtherUrisAndMayLackTheLastLineEnd) {
    // The lists are std::string rather than char pointers so that one can hold a zero byte: the
    // explicit length 16 counts 12 characters, the zero and 3 more. That line is skipped whole,
    // not cut to /with. Lines may end in CR LF or LF alone, and blank ones give no entry.
    struct {
        std::string list;
        std::vector<std::string> paths;
    } cases[] = {
        {"file:///a\r\nfile:///b\r\n", {"/a", "/b"}},
        {"file:///a\r\nfile:///b", {"/a", "/b"}},
        {"# a comment\r\nfile:///a\r\n#file:///hidden\r\n", {"/a"}},
        {"http://x/y\r\nfile:///only%20local\r\nftp://z\r\n", {"/only local"}},
        {"file:///lf\nfile:///ends", {"/lf", "/ends"}},
        {"\r\n\r\nfile:///after-blank-lines\r\n", {"/after-blank-lines"}},
        {"http://x/only-remote\r\n", {}},
        {"", {}},
        {std::string("file:///with\0nul", 16), {}},
    };
    for (auto &c : cases) EXPECT_EQ(uri_list_local_paths(c.list), c.paths) << c.list;
}

} // namespace
