// The statement-boundary check without a window: error boxes go to standard error (no display) and
// answer Yes, so what the user would read is captured there.
#include "flag_reset.h"
#include "libzv/keyboard/key_intake.h"
#include "libzv/src/errors/statement_events.h"
#include "libzv/src/process/command_line.h"
#include "libzv/src/strings/zvs.h"
#include "tests/support/fresh_strings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::string text_of(const zvs *s) {
    return std::string(reinterpret_cast<const char *>(s->chars), size_t(s->length));
}

// Boxes without a display: their title and text go to standard error and the default button answers.
struct NoDisplay {
    std::string saved;
    bool had = false;
    NoDisplay() {
        const char *d = getenv("DISPLAY");
        had = d != nullptr;
        if (d) saved = d;
        unsetenv("DISPLAY");
    }
    ~NoDisplay() {
        if (had) setenv("DISPLAY", saved.c_str(), 1);
    }
};

// The program's path as started. The command line keeps argv itself, so it lives as long as the process.
void start_as_program() {
    static char path[] = "C:\\Tools\\avgcolor.exe";
    static char *argv[] = {path, nullptr};
    command_initialize(1, argv);
}

struct StatementEvents : FreshStrings {
    void SetUp() override {
        FreshStrings::SetUp();
        start_as_program();
        reset_runtime_flags();
        reset_events();
    }
    void TearDown() override {
        reset_events();
        reset_runtime_flags();
        FreshStrings::TearDown();
    }
    static void reset_events() {
        r = 0;
        error_retry = 0;
        error_err = 0;
        disableEvents = 0;
        suspend_program = 0;
        error_set_line(0, 0, nullptr);
    }
    // The box evnt shows for the pending error, as standard error receives it.
    static std::string box_of_evnt(uint32_t line, uint32_t include_line = 0, const char *file = nullptr) {
        NoDisplay no_display;
        testing::internal::CaptureStderr();
        evnt(line, include_line, file);
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(StatementEvents, NothingPendingClearsTheEventAndReturns) {
    zvevent = 1;
    r = 1;
    EXPECT_EQ(box_of_evnt(12), "");
    EXPECT_EQ(zvevent.load(), 0);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(func__errorline(), 0u); // only a reported error records its line
}

TEST_F(StatementEvents, PendingErrorShowsItsBoxAndYesGoesOn) {
    error(258);
    EXPECT_EQ(box_of_evnt(53),
              "Unhandled Error #258 - avgcolor.exe: Line: 53 (in main module)\nInvalid handle\nContinue?\n");
    EXPECT_FALSE(error_pending()); // Yes cleared it
    EXPECT_EQ(r, 0);               // the failing statement is not run again
    EXPECT_EQ(zvevent.load(), 0);
    EXPECT_EQ(func__errorline(), 53u);
    EXPECT_EQ(get_error_erl(), 53.0);
    EXPECT_EQ(func__inclerrorline(), 0u);
    EXPECT_EQ(text_of(func__inclerrorfile()), "");
}

TEST_F(StatementEvents, IncludeLineAndFileNameTheInclude) {
    error(53);
    EXPECT_EQ(box_of_evnt(40, 7, "lib/draw.bi"),
              "Unhandled Error #53 - avgcolor.exe: Line: 7 (in lib/draw.bi)\nFile not found\nContinue?\n");
    EXPECT_EQ(func__errorline(), 40u);
    EXPECT_EQ(func__inclerrorline(), 7u);
    EXPECT_EQ(text_of(func__inclerrorfile()), "lib/draw.bi");
}

TEST_F(StatementEvents, HandlerAskingForARetryRunsTheStatementAgain) {
    error(5);
    error_retry = 1;
    box_of_evnt(3);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(error_retry, 0);
}

TEST_F(StatementEvents, DisabledEventsLeaveEverythingPending) {
    error(5);
    disableEvents = 1;
    EXPECT_EQ(box_of_evnt(8), "");
    EXPECT_EQ(new_error.load(), 5);
    EXPECT_EQ(zvevent.load(), 1);
}

// The pause holds the program until it is lifted; it can only be shown not to return early.
TEST_F(StatementEvents, PauseHoldsTheProgramUntilItIsLifted) {
    suspend_program = 1;
    zvevent = 1;
    std::atomic<bool> returned{false};
    std::thread program([&] {
        evnt(1, 0, nullptr);
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned.load());
    suspend_program = 0;
    program.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(zvevent.load(), 0);
}

// Once the runtime stops, the check parks the program thread for good (that thread is left parked).
TEST_F(StatementEvents, StoppingParksTheProgramAtTheCheck) {
    stop_program = 1;
    suspend_program = 1; // a pause does not keep a stopping program from parking
    std::thread([] { evnt(1, 0, nullptr); }).detach();
    flags_wait_until([] { return (exit_ok.load() & 1) != 0; });
    EXPECT_EQ(dont_call_sub_gl.load(), 1);
    dont_call_sub_gl = 0;
}

// A critical error (300 to 315) is reported with an OK box and ends the process with code 0.
struct StatementEventsDeath : FreshStrings {
    void SetUp() override {
        FreshStrings::SetUp();
        start_as_program();
    }
};

TEST_F(StatementEventsDeath, CriticalErrorsEndTheProcessWithZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int32_t number : {300, 314}) {
        EXPECT_EXIT(
            {
                unsetenv("DISPLAY");
                disableEvents = 0;
                error(number);
                evnt(9, 0, nullptr);
            },
            testing::ExitedWithCode(0),
            "Critical Error #" + std::to_string(number) +
                " - avgcolor\\.exe: Line: 9 \\(in main module\\)\n" + error_message_text(number) + "\n$")
            << number;
    }
}

// Volatile operands, so the compiler neither folds the division nor drops it.
__attribute__((noinline, no_sanitize_undefined)) int divide(int a, int b) {
    volatile int dividend = a, divisor = b;
    volatile int quotient = dividend / divisor;
    return quotient;
}

TEST_F(StatementEventsDeath, IntegerDivisionByZeroEndsTheProcessWithZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            division_by_zero_install();
            divide(1, 0);
        },
        testing::ExitedWithCode(0), "^Critical Error: Division by zero\n$");
    // INT_MIN / -1 overflows and traps the same way.
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            division_by_zero_install();
            divide(INT_MIN, -1);
        },
        testing::ExitedWithCode(0), "^Critical Error: Division by zero\n$");
}

TEST(ErrorBoxText, TextsFollowTheirFormatAndAreSizedExactly) {
    const std::string long_name(5000, 'n');
    struct {
        int32_t number;
        uint32_t line, include_line;
        const char *file;
        const char *program;
        const char *message, *title;
    } cases[] = {
        {258, 53, 0, nullptr, "avgcolor.exe", "Line: 53 (in main module)\nInvalid handle\nContinue?",
         "Unhandled Error #258 - avgcolor.exe"},
        {5, 0, 0, nullptr, "a", "Line: 0 (in main module)\nIllegal function call\nContinue?",
         "Unhandled Error #5 - a"},
        {999, UINT32_MAX, 0, nullptr, "", "Line: 4294967295 (in main module)\nUnprintable error\nContinue?",
         "Unhandled Error #999 - "},
        // An include line names the include and its line; the statement line is not shown.
        {53, 10, UINT32_MAX, "inc.bi", "p", "Line: 4294967295 (in inc.bi)\nFile not found\nContinue?",
         "Unhandled Error #53 - p"},
        {299, 1, 0, nullptr, "p", "Line: 1 (in main module)\nUnprintable error\nContinue?",
         "Unhandled Error #299 - p"},
        {300, 1, 0, nullptr, "p", "Line: 1 (in main module)\nMemory region out of range",
         "Critical Error #300 - p"},
        {315, 2, 0, nullptr, "p", "Line: 2 (in main module)\n_ASSERT failed (check console for description)",
         "Critical Error #315 - p"},
        {316, 2, 0, nullptr, "p", "Line: 2 (in main module)\nUnprintable error\nContinue?",
         "Unhandled Error #316 - p"},
    };
    for (auto &c : cases) {
        error_box_text box;
        ASSERT_TRUE(make_error_box_text(c.number, c.line, c.include_line, c.file, c.program, &box));
        EXPECT_STREQ(box.message, c.message) << c.number;
        EXPECT_STREQ(box.title, c.title) << c.number;
        EXPECT_EQ(box.message_bytes, strlen(c.message) + 1) << c.number;
        EXPECT_EQ(box.title_bytes, strlen(c.title) + 1) << c.number;
        free(box.message);
        free(box.title);
    }
    error_box_text box;
    ASSERT_TRUE(make_error_box_text(258, 1, 0, nullptr, long_name.c_str(), &box));
    EXPECT_EQ(box.title, "Unhandled Error #258 - " + long_name);
    EXPECT_EQ(box.title_bytes, 23 + long_name.size() + 1);
    free(box.message);
    free(box.title);
}

TEST_F(StatementEvents, ProgramNameIsThePathAfterItsLastSeparator) {
    struct {
        const char *path, *name;
    } cases[] = {{"C:\\Tools\\avgcolor.exe", "avgcolor.exe"},
                 {"/usr/local/bin/avgcolor", "avgcolor"},
                 {"./build/avg color", "avg color"},
                 {"mixed/dir\\x.exe", "x.exe"},
                 {"avgcolor", "avgcolor"},
                 {"dir/", ""},
                 {"", ""}};
    for (auto &c : cases) EXPECT_STREQ(file_name_part(c.path), c.name) << c.path;
    // The name boxes use comes from the program's own path, and stays the same.
    const char *name = error_program_name();
    EXPECT_STREQ(name, "avgcolor.exe");
    EXPECT_EQ(error_program_name(), name);
}

TEST_F(StatementEvents, ErrorMessageOfANumberOrOfTheLastHandledError) {
    struct {
        int32_t number, passed;
        const char *text;
    } cases[] = {{999, 1, "Unprintable error"},
                 {258, 1, "Invalid handle"},
                 {0, 1, "No error"},
                 {-1, 1, "Unprintable error"},
                 {11, 1, "Unprintable error"},
                 {315, 1, "_ASSERT failed (check console for description)"},
                 {258, 0, "File not found"}}; // not passed: error_err's message
    error_err = 53;
    for (auto &c : cases) EXPECT_EQ(text_of(func__errormessage(c.number, c.passed)), c.text) << c.number;
    EXPECT_EQ(get_error_err(), 53);
    // Each result is the program's own string: changing it changes no later result.
    zvs *s = func__errormessage(5, 1);
    s->chars[0] = 'x';
    EXPECT_EQ(text_of(func__errormessage(5, 1)), "Illegal function call");
}

} // namespace
