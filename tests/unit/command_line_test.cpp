#include "libzv/src/process/command_line.h"
#include "libzv/src/storage/cmem.h"
#include "libzv/src/strings/zvs.h"
#include "tests/support/fresh_strings.h"
#include "tests/support/zvs_differential.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

using zvs_differential::text_of;

using CommandLine = FreshStrings;

TEST_F(CommandLine, ArgumentsJoinedCountedAndIndexed) {
    char program[] = "/opt/tools/avgcolor", a[] = "a.png", b[] = "b.png",
         spaced[] = "C:\\My Pictures\\a b.png";
    struct {
        std::vector<char *> argv;
        const char *joined;
        int32_t count;
    } cases[] = {
        {{program}, "", 0},
        {{program, spaced}, "C:\\My Pictures\\a b.png", 1},
        {{program, a, b}, "a.png b.png", 2},
    };
    for (auto &c : cases) {
        // A repeated call replaces the earlier command line instead of adding to it. The count
        // follows argv, so the path with two spaces in it is one argument.
        command_initialize(int(c.argv.size()), c.argv.data());
        EXPECT_EQ(text_of(func_command(0, 0)), c.joined);
        EXPECT_EQ(func__commandcount(), c.count);
        EXPECT_EQ(text_of(func_command(0, 1)), program); // index 0: the program's own path
    }
    EXPECT_EQ(text_of(func_command(2, 1)), "b.png");
    // Indices outside the last case's three argv entries give an empty string, on either side.
    EXPECT_EQ(text_of(func_command(3, 1)), "");
    EXPECT_EQ(text_of(func_command(-1, 1)), "");

    zvs *copy = func_command(0, 0); // a fresh temporary each time
    copy->chars[0] = 'X';
    EXPECT_EQ(text_of(func_command_str), "a.png b.png");
}

TEST_F(CommandLine, ChainedStartEntersTheStoredDirectoryAndCutsTheTag) {
    char dir_template[] = "/tmp/zvchainXXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    char start[4096];
    ASSERT_NE(getcwd(start, sizeof start), nullptr);
    // The state file is looked up by its bare name, so the test must stand in the directory that
    // holds it.
    ASSERT_EQ(chdir(dir_template), 0);
    FILE *f = fopen("chain001.tmp", "wb");
    ASSERT_NE(f, nullptr);
    fprintf(f, "%s\n", start); // the directory to continue in
    fclose(f);

    char program[] = "avgcolor", image[] = "x.png", tag[] = "(unique-tag:=/@*$+-)chain001.tmp";
    std::vector<char *> argv = {program, image, tag};
    command_initialize(3, argv.data());
    chain_input();
    EXPECT_EQ(text_of(func_command_str), "x.png");
    EXPECT_EQ(access((std::string(dir_template) + "/chain001.tmp").c_str(), F_OK), -1); // deleted
    char now[4096];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_STREQ(now, start);
    // This works because chain_input has deleted the file and moved the process out of the
    // directory.
    rmdir(dir_template);

    // A state-file name with a path in it is never followed (the tag is still cut), and any other
    // command line is left alone.
    char escape[] = "(unique-tag:=/@*$+-)chain/...tmp", plain[] = "holiday.tmp";
    std::vector<char *> v = {program, escape};
    command_initialize(2, v.data());
    chain_input();
    EXPECT_EQ(text_of(func_command_str), "");
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_STREQ(now, start);
    v = {program, plain};
    command_initialize(2, v.data());
    chain_input();
    EXPECT_EQ(text_of(func_command_str), "holiday.tmp");
}

} // namespace
