#include "flag_reset.h"
#include "libzv/src/errors/error_handle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

struct Errors : ::testing::Test {
    void SetUp() override {
        clear_error();
        reset_runtime_flags();
    }
    void TearDown() override { clear_error(); }
};

TEST_F(Errors, MessageTable) {
    struct {
        int32_t number;
        const char *text;
    } cases[] = {{0, "No error"},
                 {5, "Illegal function call"},
                 {11, "Unprintable error"},
                 {52, "Bad file name or number"},
                 {76, "Path not found"},
                 {258, "Invalid handle"},
                 {315, "_ASSERT failed (check console for description)"},
                 {316, "Unprintable error"},
                 {-1, "Unprintable error"},
                 {999, "Unprintable error"}};
    // Gaps in the table (11), numbers past its end (316, 999) and negative ones share one fallback
    // text.
    for (auto &c : cases) EXPECT_STREQ(error_message_text(c.number), c.text) << c.number;
}

TEST_F(Errors, FirstErrorWinsAndRaisesTheEvent) {
    EXPECT_FALSE(error_pending());
    error(53);
    error(52);
    EXPECT_EQ(new_error.load(), 53);
    EXPECT_EQ(zvevent.load(), 1);
    clear_error();
    EXPECT_FALSE(error_pending());
    // A number without a message of its own is still recorded unchanged.
    error(999);
    EXPECT_EQ(new_error.load(), 999);
}

TEST_F(Errors, NumbersOfZeroAndBelowRecordIllegalFunctionCall) {
    for (int32_t n : {0, -3, INT32_MIN}) {
        // Without this the 5 from the first round would stay and the later numbers would go
        // untested.
        clear_error();
        error(n);
        EXPECT_EQ(new_error.load(), 5) << n;
    }
}

// The process-ending errors show their box (on standard error without a display) and end with code 0.
TEST(CriticalErrors, ShowTheirBoxAndEndTheProcess) {
    // This style runs the binary afresh for the child instead of going on from a bare fork, which
    // matters if other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct {
        int32_t number;
        const char *box;
    } cases[] = {
        {11, "Critical Error: Division by zero"},
        {256, "Critical Error: Out of stack space"},
        {257, "Critical Error #1: Out of memory"},
        {259, "Critical Error: Cannot find dynamic library file"},
        {260, "Critical Error: Sub/Function does not exist in dynamic library"},
        {261, "Critical Error: Sub/Function does not exist in dynamic library"},
        {270, "Critical Error: _GL command called outside of SUB _GL's scope"},
        {271, "Critical Error: END/SYSTEM called within SUB _GL's scope"},
        {502, "Critical Error #2: Out of memory"},
        {518, "Critical Error #18: Out of memory"},
    };
    for (auto &c : cases) {
        // The statement runs in the child, so the parent keeps its DISPLAY. The anchors demand
        // that the box is the whole standard error output. For 502 and 518 the number shown is the
        // code less 500.
        EXPECT_EXIT(
            {
                unsetenv("DISPLAY");
                error(c.number);
            },
            testing::ExitedWithCode(0), std::string("^") + c.box + "\n$")
            << c.number;
    }
}

TEST(Alerts, WithoutADisplayTheTextGoesToStandardErrorAndTheDefaultAnswers) {
    const char *display = getenv("DISPLAY");
    // Copied because the pointer from getenv may not survive unsetenv.
    std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    testing::internal::CaptureStderr();
    EXPECT_EQ(gui_alert("Continue?", "Question", "yesno"), 1);
    EXPECT_EQ(gui_alert("Done.", "Note", "ok"), 1);
    EXPECT_EQ(gui_alert("%d%% of %s", 50, "it"), 1);
    // A null text answers 0 and prints nothing, hence just three lines below.
    EXPECT_EQ(gui_alert(nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Question: Continue?\nNote: Done.\nAlert: 50% of it\n");
    if (display) setenv("DISPLAY", saved.c_str(), 1);
}

// A formatted alert that cannot be made shows nothing and answers 0: a conversion that fails (a wide
// character the C locale cannot write), and a buffer the allocator refuses (the address space is
// capped below the 2 x length + 255 bytes asked for; the sanitizers' own reservations need more room
// than any cap leaves, so that one runs without them).
TEST(Alerts, FailedFormatShowsNothingAndAnswersZero) {
    const char *display = getenv("DISPLAY");
    std::string saved = display ? display : "";
    unsetenv("DISPLAY");
#ifdef __linux__
    // glibc's conversion fails there; the Windows C library writes the character in its code page.
    testing::internal::CaptureStderr();
    EXPECT_EQ(gui_alert("%ls", L"\u00e9"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
#endif
    if (display) setenv("DISPLAY", saved.c_str(), 1);
}

TEST(AlertBuffer, RefusedShowsNothingAndAnswersZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "an address-space cap and a sanitizer's reservations do not mix";
#elif !defined(__linux__)
    GTEST_SKIP() << "the address-space cap is Linux's";
#else
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            const std::string format(size_t(256) << 20, 'x'); // asks for 512 MiB
            rlimit cap{};
            getrlimit(RLIMIT_AS, &cap);
            // 128 MiB more than the process holds now, the format included.
            unsigned long pages = 0;
            if (FILE *statm = fopen("/proc/self/statm", "r")) {
                if (fscanf(statm, "%lu", &pages) != 1) pages = 0;
                fclose(statm);
            }
            rlimit lower = cap;
            lower.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(128) << 20);
            setrlimit(RLIMIT_AS, &lower);
            const int answer = gui_alert(format.c_str());
            setrlimit(RLIMIT_AS, &cap);
            fprintf(stderr, "answer=%d\n", answer);
            exit(0);
        },
        testing::ExitedWithCode(0), "^answer=0\n$");
#endif
}

} // namespace
