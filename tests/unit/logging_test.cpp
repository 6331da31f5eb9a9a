#include "libzv/src/errors/error_handle.h"
#include "libzv/src/logging/logging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

// The order of the members matters: the tests fill them by position, as {handlers, scopes, level,
// file path}.
struct log_env {
    const char *handlers, *scopes, *level, *file_path;
};

// Configures the log from the four variables (null: unset), as start-up would.
void configure(const log_env &env) {
    // Overwrites an existing value and removes the variable on null, so nothing set by an earlier
    // case, or by the shell that started the tests, reaches the next one.
    auto set = [](const char *name, const char *value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    set("ZORVIK_LOG_HANDLERS", env.handlers);
    set("ZORVIK_LOG_SCOPES", env.scopes);
    set("ZORVIK_LOG_LEVEL", env.level);
    set("ZORVIK_LOG_FILE_PATH", env.file_path);
    // Both calls come after the variables are set. The reset drops the former setup, including an
    // open log file, so that the initialisation starts afresh.
    libzv_log_reset_for_tests();
    libzv_log_init();
}

// Replaces each "[seconds.fraction]" time stamp by "[T]" and each "[0x" + 16 hex digits + "]" address by
// "[A]", so whole log texts can be compared. Other text is kept as it is.
std::string normalised(const std::string &text) {
    std::string out;
    // The loop has no step of its own: a pass either jumps behind a replaced bracket or copies one
    // character.
    for (size_t i = 0; i < text.size();) {
        // A '[' without a later ']' gives npos and is copied like other text.
        size_t close = text[i] == '[' ? text.find(']', i) : std::string::npos;
        if (close != std::string::npos) {
            std::string inside = text.substr(i + 1, close - i - 1);
            size_t dot = inside.find('.');
            // Needs at least one character before the first dot and exactly five after it:
            // "12.34567" has size 8 and its dot at 2, so 8 - 2 - 1 = 5 and it becomes [T], while
            // "[1.5]" stays.
            bool time = dot != std::string::npos && dot > 0 && inside.size() - dot - 1 == 5 &&
                        inside.find_first_not_of("0123456789.") == std::string::npos;
            // 18 is "0x" plus 16 digits. The search starts at 2 because 'x' is not in the set, and
            // lower-case digits do not match.
            bool address = inside.size() == 18 && inside.compare(0, 2, "0x") == 0 &&
                           inside.find_first_not_of("0123456789ABCDEF", 2) == std::string::npos;
            if (time || address) {
                out += time ? "[T]" : "[A]";
                i = close + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

// The process id keeps test runs going on at the same time from sharing a file.
std::string temp_path(const char *name) {
    return std::string(testing::TempDir()) + name + "." + std::to_string(getpid());
}

// Gives an empty string if the file cannot be opened, so a log that was never created shows up as
// a failed comparison in the caller.
std::string read_file(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// TearDown also runs after a failed ASSERT has left the test body early, so neither an open log
// file nor an error raised by a test carries over to the next one.
struct Log : ::testing::Test {
    void TearDown() override {
        configure({nullptr, nullptr, nullptr, nullptr});
        clear_error();
    }
};

TEST_F(Log, ConfigurationFromTheEnvironment) {
    struct {
        log_env env;
        // One more than the index logLevelName takes: trace is 1 here and 0 there, error 4 and 3.
        // Without a usable handler the answer is 5, above the value for error.
        int32_t minlevel;              // what func__logminlevel answers
        // With the scopes unset, runtime entries are written and libzv entries are not. Naming
        // other scopes does not switch runtime off, as the "libzv" and "Zorvik,bogus" rows show.
        bool libzv_info, runtime_info; // whether such entries are written
        // Unknown scopes and levels are reported, but the unknown handler "speaker" is passed over
        // in silence, so its row has null here.
        const char *warning;           // a WARN entry the configuration itself logs, or null
    } cases[] = {
        {{nullptr, nullptr, nullptr, nullptr}, 5, false, false, nullptr},
        {{"console", nullptr, nullptr, nullptr}, 2, false, true, nullptr},
        {{" console", nullptr, nullptr, nullptr}, 5, false, false, nullptr}, // no trimming: no handler
        {{"console,speaker", nullptr, nullptr, nullptr}, 2, false, true, nullptr},
        {{"CONSOLE", "all", nullptr, nullptr}, 2, true, true, nullptr},
        {{"console", "libzv", "info", nullptr}, 2, true, true, nullptr},
        {{"console", "Zorvik,bogus", nullptr, nullptr}, 2, false, true, "bogus"},
        {{"console", nullptr, "INFORMATION", nullptr}, 2, false, true, nullptr},
        {{"console", nullptr, "warning", nullptr}, 3, false, false, nullptr},
        {{"console", nullptr, "trace", nullptr}, 1, false, true, nullptr},
        {{"console", nullptr, "error", nullptr}, 4, false, false, nullptr},
        {{"console", nullptr, "loud", nullptr}, 2, false, true, "loud"}, // unknown: default kept
    };
    for (auto &c : cases) {
        // The capture has to start before configure, since the warning is logged during the
        // initialisation itself. It must also be ended before the second capture below, as only
        // one can be active at a time.
        testing::internal::CaptureStderr();
        configure(c.env);
        std::string during_init = testing::internal::GetCapturedStderr();
        // Null is replaced by "(unset)" because a std::string must not be built from a null
        // pointer.
        SCOPED_TRACE(std::string("handlers=") + (c.env.handlers ? c.env.handlers : "(unset)") +
                     " scopes=" + (c.env.scopes ? c.env.scopes : "(unset)") +
                     " level=" + (c.env.level ? c.env.level : "(unset)"));
        EXPECT_EQ(func__logminlevel(), c.minlevel);
        if (c.warning) {
            EXPECT_NE(during_init.find(" WARN runtime "), std::string::npos) << during_init;
            // The ": " before and the line end after the word make sure that the message closes
            // with exactly the rejected word.
            EXPECT_NE(during_init.find(std::string(": ") + c.warning + "\n"), std::string::npos)
                << during_init;
        } else {
            EXPECT_EQ(during_init, "");
        }

        testing::internal::CaptureStderr();
        LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_LIBZV, "from libzv");
        LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_RUNTIME, "from runtime");
        std::string out = testing::internal::GetCapturedStderr();
        // Comparing two booleans checks both directions: an entry that should be absent fails the
        // test as well as one that is lost.
        EXPECT_EQ(out.find("from libzv") != std::string::npos, c.libzv_info) << out;
        EXPECT_EQ(out.find("from runtime") != std::string::npos, c.runtime_info) << out;
    }
}

// Scopes and level are opened as wide as they go, so the lack of a handler is the only reason left
// for the silence.
TEST_F(Log, NothingIsWrittenWithoutHandlersEvenForErrors) {
    configure({nullptr, "all", "trace", nullptr});
    testing::internal::CaptureStderr();
    error(7);
    LIBZV_LOG(LOGLEVEL_ERROR, LOGSCOPE_RUNTIME, "lost");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Log, LineFormatsWithAndWithoutASourceFile) {
    configure({"console", nullptr, nullptr, nullptr});
    testing::internal::CaptureStderr();
    libzv_log(LOGLEVEL_INFO, LOGSCOPE_RUNTIME, "src/thing.cpp", "do_thing", 42, "value %d", 7);
    libzv_log(LOGLEVEL_WARN, LOGSCOPE_ZORVIK, "", "do_thing", 43, "no file");
    libzv_log(LOGLEVEL_WARN, LOGSCOPE_ZORVIK, "", "SUB_DRAW", 44, "a program routine");
    // An empty source file drops the "file: " part. SUB_DRAW then appears under its friendly name,
    // whereas do_thing, which is no program routine, keeps its own.
    EXPECT_EQ(normalised(testing::internal::GetCapturedStderr()),
              "[T] INFO runtime src/thing.cpp: do_thing: 42: value 7\n"
              "[T] WARN Zorvik do_thing: 43: no file\n"
              "[T] WARN Zorvik DRAW (Zorvik): 44: a program routine\n");
}

TEST_F(Log, MessagesAreCutAt199Characters) {
    configure({"console", nullptr, nullptr, nullptr});
    std::string long_text(300, 'x');
    testing::internal::CaptureStderr();
    libzv_log(LOGLEVEL_INFO, LOGSCOPE_RUNTIME, "", "f", 1, "%s", long_text.c_str());
    std::string out = testing::internal::GetCapturedStderr();
    // The line end directly after 199 characters shows that the cut removes message text only and
    // the entry is still finished properly.
    EXPECT_NE(out.find(": " + std::string(199, 'x') + "\n"), std::string::npos) << out;
    EXPECT_EQ(out.find(std::string(200, 'x')), std::string::npos);
}

TEST_F(Log, ConsoleAndFileTogether) {
    std::string path = temp_path("both.log");
    // Removes a leftover of the same name, whose content would otherwise spoil the comparison with
    // the console text.
    unlink(path.c_str());
    configure({"Console,FILE", nullptr, nullptr, path.c_str()});
    testing::internal::CaptureStderr();
    LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_RUNTIME, "twice");
    std::string console = testing::internal::GetCapturedStderr();
    configure({nullptr, nullptr, nullptr, nullptr}); // closes the file
    EXPECT_NE(console.find(": twice\n"), std::string::npos);
    // Compared without normalised: both handlers must write the same bytes, time stamp included.
    EXPECT_EQ(read_file(path), console);
    unlink(path.c_str());
}

TEST_F(Log, UnopenableFileIsReportedAndWritesNothing) {
    // Starts before configure because the file is opened, and the failure reported, during the
    // initialisation.
    testing::internal::CaptureStderr();
    configure({"file", nullptr, nullptr, "/nonexistent-dir/x.log"});
    // An exact comparison: the report has no time stamp, level or line end, so it is not an
    // ordinary log entry.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unable to open file '/nonexistent-dir/x.log' for logging!");
    testing::internal::CaptureStderr();
    LIBZV_LOG(LOGLEVEL_ERROR, LOGSCOPE_RUNTIME, "nowhere");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Log, EntriesFromSeveralThreadsNeverInterleave) {
    std::string path = temp_path("threads.log");
    unlink(path.c_str());
    configure({"file", nullptr, nullptr, path.c_str()});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([t] {
            for (int i = 0; i < 300; i++)
                LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_RUNTIME, "thread %d entry %d", t, i);
        });
    for (auto &th : threads) th.join();
    // Closes the file, so that what the threads wrote is complete before it is read.
    configure({nullptr, nullptr, nullptr, nullptr});
    std::istringstream lines(read_file(path));
    std::vector<int> next_entry(4, 0); // each thread's entries arrive whole and in its own order
    int count = 0;
    for (std::string line; std::getline(lines, line); count++) {
        line = normalised(line);
        // Searched for instead of compared at a fixed place, since the path before the file name
        // can vary. The function is operator() because the entry is logged inside a lambda.
        size_t site = line.find("logging_test.cpp: operator(): ");
        // The source file as the compiler named it: absolute, or relative where a compiler cache
        // hands the compiler paths relative to the build folder.
        ASSERT_EQ(line.compare(0, 17, "[T] INFO runtime "), 0) << line;
        ASSERT_NE(site, std::string::npos) << line;
        int thread = -1, entry = -1, at_line = 0;
        // The result 3 means that the line number and both counters were read. A line mixed from
        // two entries would break the pattern or the order check below.
        ASSERT_EQ(sscanf(line.c_str() + site, "logging_test.cpp: operator(): %d: thread %d entry %d",
                         &at_line, &thread, &entry),
                  3)
            << line;
        // Must be an ASSERT, as thread is used as an index into next_entry right after.
        ASSERT_TRUE(thread >= 0 && thread < 4) << line;
        // A thread's first line must say 0, its next 1 and so on, so a lost, doubled or swapped
        // entry is noticed at once.
        EXPECT_EQ(entry, next_entry[size_t(thread)]++) << line;
    }
    // Four threads with 300 entries each. This also catches entries missing at the end, which the
    // order check cannot see.
    EXPECT_EQ(count, 1200);
    unlink(path.c_str());
}

// Out-of-range levels give "UNKNOWN" but an out-of-range scope gives an empty text. For symbols,
// empty means "not a program routine": SUBX lacks the underscore of the SUB_ prefix, and ZVMAIN
// counts only with its parameter list.
TEST(LogNames, LevelsScopesAndProgramRoutines) {
    EXPECT_STREQ(logLevelName(0), "TRACE");
    EXPECT_STREQ(logLevelName(3), "ERROR");
    EXPECT_STREQ(logLevelName(4), "UNKNOWN");
    EXPECT_STREQ(logLevelName(-1), "UNKNOWN");
    EXPECT_STREQ(logScopeName(4), "libzv-image");
    EXPECT_STREQ(logScopeName(5), "");
    struct {
        const char *name, *friendly;
    } cases[] = {{"ZVMAIN(void*)", "Main Zorvik code"},
                 {"ZVMAIN", ""},
                 {"SUB_DRAW(int)", "DRAW(int) (Zorvik)"},
                 {"FUNC_AREA", "AREA (Zorvik)"},
                 {"SUBX", ""},
                 {"main", ""},
                 {"", ""}};
    for (auto &c : cases) EXPECT_EQ(libzv_log_resolve_zorvik_symbol(c.name), c.friendly) << c.name;
    EXPECT_EQ(libzv_log_resolve_zorvik_symbol(nullptr), "");
}

} // namespace

// Program routines, as a program unit would name them, to take traces from.
std::string trace_taken;
// Keeps its value between tests, so a test sets it before calling ZVMAIN.
bool trace_program_only;

// Stays outside the unnamed namespace, which would put "(anonymous namespace)::" before the name
// in a trace and hide the SUB_ prefix. It must not be inlined, or it would have no frame of its
// own.
__attribute__((noinline)) void SUB_INNER() {
    trace_taken = libzv_log_get_stacktrace(trace_program_only);
    asm volatile(""); // keeps the call from becoming a tail call
}

// The unused parameter matters: it makes the symbol read "ZVMAIN(void*)", the form that is turned
// into "Main Zorvik code".
__attribute__((noinline)) void ZVMAIN(void *) {
    SUB_INNER();
    asm volatile("");
}

namespace {

TEST(StackTrace, NamesProgramRoutinesAndLeavesOutLoggingFrames) {
    trace_program_only = false;
    ZVMAIN(nullptr);
    std::string trace = normalised(trace_taken);
    EXPECT_EQ(trace.find("libzv_log"), std::string::npos) << trace;
    // Only the start of the trace is fixed. The frames below TestBody belong to the test framework
    // and the start-up code, so just their number is limited.
    const char *first_lines =
        "#1  [A] in INNER() (Zorvik)\n"
        "#2  [A] in Main Zorvik code\n"
        "#3  [A] in (anonymous namespace)::StackTrace_NamesProgramRoutinesAndLeavesOutLoggingFrames_"
        "Test::TestBody()\n";
    EXPECT_EQ(trace.compare(0, strlen(first_lines), first_lines), 0) << trace;
    EXPECT_LE(std::count(trace.begin(), trace.end(), '\n'), 40);
}

TEST(StackTrace, ProgramFramesOnlyStopsAfterTheProgram) {
    trace_program_only = true;
    ZVMAIN(nullptr);
    // Compares the whole trace: it ends with the main routine, and the TestBody frame that called
    // it is left out.
    EXPECT_EQ(normalised(trace_taken), "#1  [A] in INNER() (Zorvik)\n#2  [A] in Main Zorvik code\n");
}

TEST(StackTrace, ErrorEntriesCarryATrace) {
    // This test does not use the Log fixture, so it resets the log and clears the error itself.
    configure({"console", nullptr, nullptr, nullptr});
    testing::internal::CaptureStderr();
    error(999);
    std::string out = testing::internal::GetCapturedStderr();
    configure({nullptr, nullptr, nullptr, nullptr});
    // The error is written although no scopes are set, a setup in which libzv's INFO entries are
    // held back.
    EXPECT_NE(out.find(" ERROR libzv "), std::string::npos) << out;
    // Looks at the raw text, so the address is matched by its "[0x" start. The trace must begin on
    // the line right after the message.
    EXPECT_NE(out.find(": Zorvik Error 999 reported: Unprintable error\n#1  [0x"), std::string::npos) << out;
    EXPECT_NE(out.find("] in error(int)\n"), std::string::npos) << out;
    clear_error();
}

} // namespace
