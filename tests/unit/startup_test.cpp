#include "libzv/display_loop.h"
#include "libzv/src/process/ticks.h"
#include "libzv/startup.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The separator before the last name is dropped, except where it is the root slash or a drive
// colon, which stay in the result.
TEST(Startup, ExecutableFolder) {
    struct {
        const char *path, *folder;
    } cases[] = {
        {"/usr/local/bin/avgcolor", "/usr/local/bin"},
        {"relative/dir/avgcolor", "relative/dir"},
        {"C:\\Tools\\avgcolor.exe", "C:\\Tools"},
        {"C:avgcolor.exe", "C:"}, // the colon stays
        {"avgcolor", "avgcolor"}, // nothing to cut: used whole
        {"/avgcolor", "/"},
        {"", ""},
    };
    for (auto &c : cases) EXPECT_EQ(executable_folder(c.path), c.folder) << c.path;
}

TEST(Startup, KeyTrapsHoldFunctionKeysAndArrows) {
    startup_set_key_traps();
    // Codes rise by 0x100 per entry: entry 1 gives 0x3B00, entry 10 gives 0x3B00 + 0x900 = 0x4400.
    for (int i = 1; i <= 10; i++) EXPECT_EQ(onkey[i].keycode, 0x3B00u + 0x100u * unsigned(i - 1));
    EXPECT_EQ(onkey[10].keycode, 0x4400u);
    struct {
        int entry;
        uint32_t code, alternate;
    } arrows[] = {{11, 0x4800, 100264}, {12, 0x4B00, 100260}, {13, 0x4D00, 100262},
                  {14, 0x5000, 100258}, {30, 0x8500, 0},      {31, 0x8600, 0}};
    for (auto &a : arrows) {
        EXPECT_EQ(onkey[a.entry].keycode, a.code) << a.entry;
        EXPECT_EQ(onkey[a.entry].keycode_alternate, a.alternate) << a.entry;
    }
}

TEST(Startup, DevicesGetEventBuffersOfTwoRoundedRecords) {
    startup_register_devices();
    EXPECT_EQ(device_last, 2);
    // Keyboard: 512 buttons + 8 = 520. Mouse: 3 + 8 + 12 + 8 = 31, rounded up to 32.
    EXPECT_EQ(devices[1].event_size, 520);
    EXPECT_EQ(devices[2].event_size, 32);
    for (int d : {1, 2}) {
        EXPECT_EQ(devices[d].max_events, 2);
        EXPECT_EQ(devices[d].queued_events, 2);
        EXPECT_TRUE(devices[d].connected && devices[d].used);
    }
    EXPECT_STREQ(devices[2].description, "[MOUSE][BUTTON][AXIS][WHEEL]");
    EXPECT_STREQ(devices[1].name, "Keyboard");
}

TEST(Startup, StartDirectoryIsKeptFromTheFirstCall) {
    FS_SaveStartDirectory();
    // Held as a separate string, so the later comparison still has the first value after the
    // second save.
    std::string first = start_directory();
    EXPECT_FALSE(first.empty());
    FS_SaveStartDirectory();
    EXPECT_EQ(start_directory(), first);
}

TEST(Clock, TicksCountMillisecondsFromInit) {
    clock_init();
    int64_t a = GetTicks();
    EXPECT_GE(a, 0);
    // A small upper bound shows that counting starts at clock_init, not at some earlier epoch.
    EXPECT_LT(a, 1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GE(GetTicks() - a, 29); // at least the time slept, give or take the rounding
}

// Fractions are dropped: 1000 ms is 18.2 ticks, giving 18. At 86400000 ms, a full day, the count
// starts again from 0.
TEST(BiosTicks, EighteenPointTwoPerSecondSinceMidnight) {
    struct {
        uint64_t ms;
        uint32_t ticks;
    } cases[] = {{0, 0},        {1000, 18},           {60000, 1092}, {86399999, 1572479},
                 {86400000, 0}, {86400000 + 1000, 18}};
    for (auto &c : cases) EXPECT_EQ(bios_ticks_for(c.ms), c.ticks) << c.ms;
    EXPECT_LT(bios_ticks_for(86399999), 1u << 24); // fits the three bytes it is stored in
}

} // namespace
