// The Windows platform layer's answers about the running process.
#include "libzv/platform/platform.h"
#include "libzv/src/logging/logging.h"

#include <gtest/gtest.h>
#include <windows.h>

// Kept out of line, and given an empty asm statement the optimiser must respect, so that there is
// a real body to look up. It stands outside the unnamed namespace, so its symbol reads plainly as
// function_named_in_traces(int), the text the trace test expects.
__attribute__((noinline)) int function_named_in_traces(int x) {
    asm volatile("");
    return x + 1;
}

namespace {

// The length test must come first: with a longer tail the unsigned subtraction would wrap and
// compare would throw.
bool ends_with(const std::string &s, const std::string &tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(PlatformWindows, TheExecutableHoldsItsOwnCodeAtItsLoadAddress) {
    std::string exe = platform_executable_path();
    EXPECT_TRUE(ends_with(exe, "\\unit_tests.exe")) << exe;
    auto address = reinterpret_cast<uintptr_t>(&function_named_in_traces);
    platform_code_module m = platform_module_containing(address);
    EXPECT_EQ(m.path, exe);
    // On Windows a module's handle is its load address, so the two numbers must agree.
    EXPECT_EQ(m.bias, reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)));
    // Nothing is loaded at the bottom of the address space.
    EXPECT_EQ(platform_module_containing(16).path, "");
}

TEST(PlatformWindows, FramesAreNamedFromTheExecutablesSymbolTable) {
    auto address = reinterpret_cast<uintptr_t>(&function_named_in_traces);
    EXPECT_EQ(libzv_log_resolve_symbol(address), "function_named_in_traces(int)");
    // One byte into the body is no symbol's start, so the lookup has to find the function that
    // contains the address.
    EXPECT_EQ(libzv_log_resolve_symbol(address + 1), "function_named_in_traces(int)");
}

TEST(PlatformWindows, ChangingDirectoryIsSeenInTheCurrentDirectory) {
    std::string before = platform_current_directory();
    ASSERT_FALSE(before.empty());
    char temp[MAX_PATH + 1] = {};
    ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
    ASSERT_TRUE(platform_change_directory(temp));
    std::string now = platform_current_directory(), wanted = temp;
    // GetTempPathA ends its path with a backslash, so "C:\Temp\" is cut to "C:\Temp" before
    // comparing.
    if (wanted.size() > 3 && wanted.back() == '\\') wanted.pop_back(); // a drive root keeps its backslash
    EXPECT_EQ(_stricmp(now.c_str(), wanted.c_str()), 0) << now << " vs " << wanted;
    EXPECT_FALSE(platform_change_directory("Z:\\no such folder\\at all"));
    EXPECT_EQ(platform_current_directory(), now);
    // The directory belongs to the whole process, so it is put back for the tests that follow.
    EXPECT_TRUE(platform_change_directory(before.c_str()));
}

TEST(PlatformWindows, TimeOfDayIsWithinADay) {
    double t = platform_local_time_of_day();
    EXPECT_GE(t, 0.0);
    EXPECT_LT(t, 86400.0);
    EXPECT_GT(platform_counter_frequency(), 0);
    int64_t a = platform_counter_value(), b = platform_counter_value();
    EXPECT_LE(a, b);
}

} // namespace
