// File names on Windows: both slashes separate, and names are handed on with backslashes.
#include "libzv/src/process/filepath.h"

#include <gtest/gtest.h>

namespace {

TEST(FilepathWindows, ForwardSlashesBecomeBackslashes) {
    EXPECT_EQ(filepath_fix_directory("Z:/work/fixtures/a b.png"), "Z:\\work\\fixtures\\a b.png");
    EXPECT_EQ(filepath_fix_directory("C:\\mixed/both\\ways/x.svg"), "C:\\mixed\\both\\ways\\x.svg");
    EXPECT_EQ(filepath_fix_directory(""), "");
    // The explicit length 5 keeps the zero byte in the string, and the slash after it must be
    // converted too, so the conversion can't stop at a zero.
    EXPECT_EQ(filepath_fix_directory(std::string("a/\0/b", 5)), std::string("a\\\0\\b", 5));
}

TEST(FilepathWindows, TheExtensionIsThatOfTheLastComponentWhicheverSlashEndsTheOneBefore) {
    // Case is ignored. A last component without a dot counts as its own extension, so
    // C:\dir.v2\svg matches, while the .svg of a directory doesn't count for the logo inside it.
    struct {
        const char *path;
        bool svg;
    } cases[] = {
        {"C:\\Pictures\\logo.SVG", true},
        {"C:/Pictures/logo.svg", true},
        {"C:\\x.svg\\logo", false},
        {"C:/x.svg\\logo", false},
        {"C:\\x.svg/logo", false},
        {"C:\\dir.v2\\svg", true},
        {"logo.svgz", false},
        {"C:\\Pictures\\.svg", true},
        {"", false},
    };
    for (auto &c : cases) EXPECT_EQ(filepath_has_extension(c.path, "svg"), c.svg) << c.path;
}

} // namespace
