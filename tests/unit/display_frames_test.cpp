// The display frame builder without a window: display() runs on the test thread (no display-lock
// hand-shake), its frames are compared pixel by pixel with pictures the test composes itself from the
// packed glyph tables and the page's palette; the reservation rule and the cursor shape as tables.
#include "flag_reset.h"
#include "tests/support/text_screen.h"

#include "libzv/display/display_frames.h"
#include "libzv/display/display_order.h"
#include "libzv/display/text_frame.h"
#include "libzv/src/threads/glut-main-thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct DisplayFrames : TextScreen {
    void SetUp() override {
        TextScreen::SetUp();
        reset_runtime_flags();
        display_frames_reset();
        screen_last_valid = 0;
        screen_hide = 0;
        displayorder_screen = 1;
        frame = 0;
    }
    void TearDown() override {
        // Leave nothing that would make another test's display pass compare with these frames.
        display_frames_reset();
        screen_last_valid = 0;
        screen_hide = 0;
        frame = 0;
        reset_runtime_flags();
        TextScreen::TearDown();
    }

    // The record the last pass finished; fails the test when the pass published nothing.
    static const display_frame_record &published() {
        for (auto &rec : display_frame)
            if (rec.state == FRAME_READY && rec.order == last_hardware_display_frame_order) return rec;
        ADD_FAILURE() << "no frame was published";
        static display_frame_record none;
        return none;
    }
    static int count_in(int32_t state) {
        int n = 0;
        for (auto &rec : display_frame) n += rec.state == state;
        return n;
    }
    static std::vector<uint32_t> pixels_of(const display_frame_record &rec) {
        if (!rec.pixels) return {};
        return {rec.pixels, rec.pixels + int64_t(rec.width) * rec.height};
    }
    // What the window thread does with the newest ready frame: shows it, frees the one it replaces.
    static void window_takes_newest() {
        int32_t newest = -1;
        for (int32_t i = 0; i < 3; ++i)
            if (display_frame[i].state == FRAME_READY &&
                (newest < 0 || display_frame[i].order > display_frame[newest].order))
                newest = i;
        if (newest < 0) return;
        for (auto &rec : display_frame)
            if (rec.state == FRAME_SHOWN || rec.state == FRAME_READY) rec.state = FRAME_FREE;
        display_frame[newest].state = FRAME_SHOWN;
    }

    // ---- the text screen (80 x 25, font 16) ----

    static void put_cell(int32_t column, int32_t row, uint8_t c, uint8_t a) {
        uint8_t *cell = display_page.load()->pixels + (int64_t(row) * 80 + column) * 2;
        cell[0] = c;
        cell[1] = a;
    }
    static void show_cursor(int32_t column, int32_t row, uint8_t first, uint8_t last) {
        img_struct *p = display_page.load();
        p->cursor_visible = 1;
        p->cursor_column = int16_t(column + 1);
        p->cursor_row = int16_t(row + 1);
        p->cursor_first_line = first;
        p->cursor_last_line = last;
    }

    // The 640 x 400 picture of the text page as the screen should look: glyphs of the packed 8 x 16
    // table, the page's palette, blinking characters hidden in the blink phase, and a cursor of the given
    // cell rows at the cursor cell in the cursor phase.
    static std::vector<uint32_t> expected_text_frame(bool phase, bool blink_enabled, int32_t cursor_from,
                                                     int32_t cursor_to) {
        const img_struct &p = *display_page.load();
        std::vector<uint32_t> out(640 * 400);
        for (int32_t row = 0; row < 25; ++row)
            for (int32_t column = 0; column < 80; ++column) {
                const uint8_t c = p.pixels[(row * 80 + column) * 2],
                              a = p.pixels[(row * 80 + column) * 2 + 1];
                const int32_t bg = blink_enabled ? (a >> 4) & 7 : a >> 4;
                const bool hidden = blink_enabled && (a & 0x80) && phase;
                const bool cursor =
                    p.cursor_visible && phase && column == p.cursor_column - 1 && row == p.cursor_row - 1;
                for (int32_t y = 0; y < 16; ++y)
                    for (int32_t x = 0; x < 8; ++x) {
                        bool on = !hidden && ink(16, c, y, x);
                        if (cursor && y >= cursor_from && y <= cursor_to) on = true;
                        out[(row * 16 + y) * 640 + column * 8 + x] = p.palette[on ? a & 15 : bg];
                    }
            }
        return out;
    }
    // Pixels that differ, with the first one named.
    static ::testing::AssertionResult same_picture(const std::vector<uint32_t> &want,
                                                   const display_frame_record &rec) {
        if (rec.width != 640 || rec.height != 400)
            return ::testing::AssertionFailure() << "frame is " << rec.width << " x " << rec.height;
        int bad = 0, first = -1;
        for (size_t i = 0; i < want.size(); ++i)
            if (rec.pixels[i] != want[i]) bad++, first = first < 0 ? int(i) : first;
        if (!bad) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << bad << " pixels differ, first at (" << first % 640 << ", " << first / 640 << ")";
    }
    static void write_sample_cells() {
        put_cell(0, 0, 'A', 0x1E);  // yellow on blue
        put_cell(1, 0, 'b', 0x8C);  // blinking light red on black
        put_cell(5, 3, 0xDB, 0x4F); // full block, white on red
        put_cell(79, 24, 'z', 0xF1);
    }
};

// ---- the rules as tables ----

TEST(DisplayFrameReservation, HighestFreeRecordElseOldestReadyElseNone) {
    struct {
        int32_t state[3];
        int64_t order[3];
        int32_t pick;
    } cases[] = {
        {{FRAME_FREE, FRAME_FREE, FRAME_FREE}, {0, 0, 0}, 2},
        {{FRAME_FREE, FRAME_FREE, FRAME_SHOWN}, {0, 0, 4}, 1},
        {{FRAME_READY, FRAME_FREE, FRAME_READY}, {2, 0, 1}, 1}, // a free record beats a ready one
        {{FRAME_FREE, FRAME_READY, FRAME_READY}, {0, 3, 2}, 0},
        {{FRAME_READY, FRAME_READY, FRAME_SHOWN}, {5, 3, 4}, 1}, // the oldest ready one
        {{FRAME_READY, FRAME_SHOWN, FRAME_READY}, {6, 5, 7}, 0},
        {{FRAME_READY, FRAME_SHOWN, FRAME_BUILDING}, {7, 6, 8}, 0},
        {{FRAME_SHOWN, FRAME_BUILDING, FRAME_SHOWN}, {1, 3, 2}, -1},
        {{FRAME_SHOWN, FRAME_SHOWN, FRAME_SHOWN}, {1, 2, 3}, -1},
    };
    for (auto &c : cases) {
        for (int i = 0; i < 3; ++i) display_frame[i].state = c.state[i], display_frame[i].order = c.order[i];
        EXPECT_EQ(display_frame_pick(), c.pick) << c.state[0] << c.state[1] << c.state[2];
    }
    display_frames_reset();
}

TEST(TextCursor, ScanLinesGiveTheCellRowsOfTheShape) {
    struct {
        int32_t first, last, height;
        int32_t from, to; // from > to: no rows
    } cases[] = {
        {0, 0, 16, 0, 0},     {5, 0, 16, 1, 0},   {0, 0, 8, 0, 0},    {7, 5, 8, 5, 7},    {9, 8, 8, 1, 0},
        {12, 10, 14, 10, 13}, {3, 3, 8, 3, 3},    {1, 1, 16, 1, 1},   {4, 4, 16, 14, 14}, {4, 4, 14, 13, 13},
        {4, 4, 8, 7, 7},      {6, 7, 16, 13, 14}, {6, 7, 14, 12, 13}, {3, 5, 16, 12, 14}, {3, 5, 8, 5, 7},
        {3, 10, 16, 8, 15},   {3, 10, 14, 7, 13}, {3, 10, 8, 4, 7},   {0, 3, 16, 0, 3},   {1, 2, 8, 1, 2},
        {0, 7, 8, 0, 7},      {1, 20, 16, 1, 15}, {2, 3, 16, 2, 3},   {2, 4, 16, 12, 14}, {2, 4, 8, 5, 7},
        {2, 9, 16, 2, 15},    {2, 9, 14, 2, 13},  {20, 20, 8, 7, 7},
    };
    for (auto &c : cases) {
        int32_t from = -99, to = -99;
        const bool shown = cursor_lines(c.first, c.last, c.height, &from, &to);
        const std::string what =
            std::to_string(c.first) + "-" + std::to_string(c.last) + " in " + std::to_string(c.height);
        EXPECT_EQ(shown, c.from <= c.to) << what;
        if (shown && c.from <= c.to) {
            EXPECT_EQ(from, c.from) << what;
            EXPECT_EQ(to, c.to) << what;
        }
    }
}

// ---- text pages ----

TEST_F(DisplayFrames, TextPageMatchesItsGlyphsAndPaletteInBothPhases) {
    write_sample_cells();
    show_cursor(3, 1, 6, 7); // rows 13 and 14 of the cell
    display();
    EXPECT_TRUE(same_picture(expected_text_frame(false, true, 13, 14), published()));
    EXPECT_EQ(screen_last_valid.load(), 1);
    EXPECT_EQ(display_called.load(), 1);

    frame = 8; // blink and cursor phase on: blinking characters hidden, the cursor drawn
    display();
    EXPECT_TRUE(same_picture(expected_text_frame(true, true, 13, 14), published()));
    frame = 16;
    display();
    EXPECT_TRUE(same_picture(expected_text_frame(false, true, 13, 14), published()));
}

TEST_F(DisplayFrames, ANewCursorShapeOrCellShowsAtTheNextPhaseChange) {
    frame = 8;
    show_cursor(0, 0, 0, 0); // the top row of the cell
    display();
    EXPECT_TRUE(same_picture(expected_text_frame(true, true, 0, 0), published()));
    show_cursor(10, 5, 5, 0); // no rows at all
    frame = 16;
    display();
    frame = 24;
    display();
    EXPECT_TRUE(same_picture(expected_text_frame(true, true, 1, 0), published()));
}

TEST_F(DisplayFrames, WithBlinkingOffBitSevenBrightensTheBackground) {
    H3C0_blink_enable = 0;
    put_cell(2, 2, 'Q', 0x9C); // background 9, foreground 12, no blinking
    for (int64_t ticks : {0, 8}) {
        frame = ticks;
        display();
        EXPECT_TRUE(same_picture(expected_text_frame(ticks & 8, false, 0, -1), published())) << ticks;
    }
    EXPECT_EQ(published().pixels[2 * 16 * 640 + 2 * 8], display_page.load()->palette[9]);
}

TEST_F(DisplayFrames, IncrementalUpdateDrawsOnlyTheChangedCell) {
    write_sample_cells();
    display();
    window_takes_newest();
    // Mark a cell of the shown frame: a full redraw would paint over the mark.
    display_frame_record &shown = display_frame[display_frame_newest_shown_or_ready()];
    const int64_t marked = (10 * 16 + 3) * 640 + 20 * 8 + 2;
    shown.pixels[marked] = 0x12345678;
    const std::vector<uint32_t> before = pixels_of(shown);

    put_cell(40, 12, 'K', 0x2A);
    display();
    const display_frame_record &now = published();
    ASSERT_NE(&now, &shown);
    std::vector<uint32_t> want = expected_text_frame(false, true, 0, -1);
    want[marked] = 0x12345678;
    EXPECT_TRUE(same_picture(want, now));
    int outside = 0;
    for (int32_t y = 0; y < 400; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            const bool in_cell = x / 8 == 40 && y / 16 == 12;
            if (!in_cell) outside += now.pixels[y * 640 + x] != before[y * 640 + x];
        }
    EXPECT_EQ(outside, 0);
}

TEST_F(DisplayFrames, UnchangedTextPageGivesItsReservationBack) {
    display();
    const int64_t first = last_hardware_display_frame_order.load();
    display();
    EXPECT_EQ(last_hardware_display_frame_order.load(), first + 1);
    EXPECT_EQ(count_in(FRAME_READY), 1);
    EXPECT_EQ(count_in(FRAME_FREE), 2);
}

TEST_F(DisplayFrames, MissingEarlierFrameIsReportedAndTheFrameComposedInFull) {
    write_sample_cells();
    display();
    for (auto &rec : display_frame) rec.state = FRAME_FREE; // nothing left to copy from
    put_cell(7, 7, '#', 0x0A);

    const char *display_env = getenv("DISPLAY");
    const std::string saved = display_env ? display_env : "";
    unsetenv("DISPLAY"); // the alert goes to standard error
    testing::internal::CaptureStderr();
    display();
    const std::string said = testing::internal::GetCapturedStderr();
    if (display_env) setenv("DISPLAY", saved.c_str(), 1);

    EXPECT_EQ(said, "Alert: Text Screen Update: Failed to locate previous frame's data for comparison\n");
    EXPECT_TRUE(same_picture(expected_text_frame(false, true, 0, -1), published()));
}

// ---- graphics pages ----

TEST_F(DisplayFrames, ThirtyTwoBitPageIsCopiedExactlyAndAnUnchangedOneDiscarded) {
    screen_image(800, 600);
    auto *px = reinterpret_cast<uint32_t *>(display_page.load()->pixels);
    for (int32_t i = 0; i < 800 * 600; ++i) px[i] = uint32_t(i) * 2654435761u; // alpha varies too
    display();
    const display_frame_record &rec = published();
    ASSERT_EQ(rec.width, 800);
    ASSERT_EQ(rec.height, 600);
    EXPECT_EQ(pixels_of(rec), std::vector<uint32_t>(px, px + 800 * 600));

    const int64_t next = display_frame_order_next.load();
    display(); // nothing changed: the reservation goes back, the order still advances
    EXPECT_EQ(last_hardware_display_frame_order.load(), next);
    EXPECT_EQ(display_frame_order_next.load(), next + 1);
    EXPECT_EQ(count_in(FRAME_READY), 1);
    EXPECT_EQ(count_in(FRAME_FREE), 2);

    px[799 * 600 + 5] ^= 1;
    display();
    EXPECT_EQ(count_in(FRAME_READY), 2);
    EXPECT_EQ(published().pixels[799 * 600 + 5], px[799 * 600 + 5]);

    force_display_update = 1; // builds although nothing changed, and is cleared by the build
    display();
    EXPECT_EQ(count_in(FRAME_READY), 3);
    EXPECT_EQ(force_display_update.load(), 0);
}

// While the program waits in a quiet spell the builder trusts the match it found in that spell; a page
// changed outside the spell it matched in is always compared and shown.
TEST_F(DisplayFrames, ThirtyTwoBitPageChangedOutsideTheQuietSpellItMatchedInIsShown) {
    struct {
        const char *what;
        bool quiet_at_match;  // the unchanged pass that matched ran in a spell
        bool quiet_at_change; // the page changes in a spell that began after that match
    } cases[] = {
        {"changed after the spell it matched in", true, false},
        {"changed, then a new spell", true, true},
        {"matched outside a spell, changed, then a spell", false, true},
        {"matched and changed outside any spell", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        display_frames_reset();
        screen_last_valid = 0;
        screen_image(64, 48);
        auto *px = reinterpret_cast<uint32_t *>(display_page.load()->pixels);
        for (int32_t i = 0; i < 64 * 48; ++i) px[i] = 0xFF000000u | uint32_t(i);
        display();
        window_takes_newest();
        if (c.quiet_at_match) program_quiet_begin();
        display(); // unchanged
        display(); // unchanged, trusted within the spell
        EXPECT_EQ(count_in(FRAME_READY), 0);
        program_quiet_end();
        px[100] ^= 0x00FFFFFFu;
        if (c.quiet_at_change) program_quiet_begin();
        display();
        program_quiet_end();
        ASSERT_EQ(count_in(FRAME_READY), 1);
        EXPECT_EQ(published().pixels[100], px[100]);
    }
}

TEST_F(DisplayFrames, PalettePageIsTranslatedThroughItsPalette) {
    zvg_screen(13, 0, 0, 0, 0, 1);
    img_struct *p = display_page.load();
    for (int32_t i = 0; i < 320 * 200; ++i) p->pixels[i] = uint8_t(i * 7);
    p->palette[200] = 0x80123456;
    display();
    const display_frame_record &rec = published();
    ASSERT_EQ(rec.width, 320);
    ASSERT_EQ(rec.height, 200);
    int bad = 0;
    for (int32_t i = 0; i < 320 * 200; ++i) bad += rec.pixels[i] != p->palette[p->pixels[i]];
    EXPECT_EQ(bad, 0);

    display();
    EXPECT_EQ(count_in(FRAME_READY), 1);   // unchanged
    p->palette[p->pixels[0]] = 0xFF00FF00; // a palette change alone is a change
    display();
    EXPECT_EQ(count_in(FRAME_READY), 2);
    EXPECT_EQ(published().pixels[0], 0xFF00FF00u);
}

TEST_F(DisplayFrames, FramesFollowTheVisiblePageThroughModeChanges) {
    display();
    EXPECT_EQ(published().width, 640);
    EXPECT_EQ(published().height, 400);

    screen_image(800, 600);
    auto *px = reinterpret_cast<uint32_t *>(display_page.load()->pixels);
    std::fill_n(px, 800 * 600, 0xFF336699);
    display();
    EXPECT_EQ(pixels_of(published()), std::vector<uint32_t>(800 * 600, 0xFF336699));

    zvg_screen(0, 0, 0, 0, 0, 1); // back to 80 x 25 text
    write_sample_cells();
    display();
    EXPECT_TRUE(same_picture(expected_text_frame(false, true, 0, -1), published()));
}

TEST_F(DisplayFrames, ModeChangesWhileTheDisplayThreadBuildsNeverYieldAHalfReplacedPage) {
    lock_display_required = 1; // the hand-shake is on, as once the runtime's threads run
    std::atomic<bool> quit{false};
    std::atomic<int> odd_frames{0};
    std::thread display_loop([&] {
        while (!quit) {
            if (autodisplay.load()) display();
            const int32_t i = display_frame_newest_shown_or_ready();
            if (i >= 0) {
                const display_frame_record &rec = display_frame[i];
                const bool text = rec.width == 640 && rec.height == 400;
                const bool mode12 = rec.width == 640 && rec.height == 480;
                odd_frames += !text && !mode12;
            }
            frame.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Mode 12's pages are freed on every change back: a frame read from them afterwards would read
    // freed memory (AddressSanitizer) or show a size that matches neither mode.
    for (int round = 0; round < 20; ++round) {
        zvg_screen(12, 0, 0, 0, 0, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        zvg_screen(0, 0, 0, 0, 0, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    quit = true;
    display_loop.join();
    EXPECT_EQ(new_error.load(), 0);
    EXPECT_EQ(odd_frames.load(), 0);
    EXPECT_EQ(lock_display.load(), 0);
}

TEST_F(DisplayFrames, PrintingWhileTheDisplayThreadBuildsEndsInTheRightPicture) {
    // The builder reads the page while it is drawn into: a frame is a snapshot of it, by design.
    std::atomic<bool> quit{false};
    std::thread display_loop([&] {
        while (!quit) {
            display();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (int i = 0; i < 2000; ++i) {
        put_cell(i % 80, (i / 80) % 25, uint8_t('a' + i % 26), uint8_t(i % 256));
        display_page.load()->cursor_column = int16_t(1 + i % 80);
    }
    quit = true;
    display_loop.join();
    // Either this pass or the display thread's last one composed the final page; the window shows
    // the newest frame whichever it was.
    display();
    const int32_t newest = display_frame_newest_shown_or_ready();
    ASSERT_GE(newest, 0);
    EXPECT_TRUE(same_picture(expected_text_frame(false, true, 0, -1), display_frame[newest]));
}

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer overlooks only the builder's reads of the page. Every write into a frame record stays
// in its view, so a reader that takes a record's pixels without waiting for it to be published is
// reported. The reader races on purpose, so each case runs in a child process of its own.
struct DisplayFramesDeathTest : DisplayFrames {
    // 300 builds, each of a changed page, while another thread reads the three records' pixels with no
    // regard to their states; then the process ends with code 0, unless ThreadSanitizer reported a race
    // and ended it with code 66.
    void race_a_frame_reader_against_builds(bool text_page);
};

void DisplayFramesDeathTest::race_a_frame_reader_against_builds(bool text_page) {
    int64_t pixels = 640 * 400;
    uint32_t *page32 = nullptr;
    if (!text_page) {
        screen_image(320, 200);
        page32 = reinterpret_cast<uint32_t *>(display_page.load()->pixels);
        pixels = 320 * 200;
    }
    auto change_page_and_build = [&](int i) {
        if (text_page) {
            put_cell(i % 80, 0, uint8_t('A' + i % 26), 0x1E);
            screen_last_valid = 0; // every cell drawn, none copied from the previous frame
        } else {
            page32[i % pixels] ^= 0x00010101;
        }
        display();
    };
    // No record is taken for showing, so three builds give each record its buffer for good.
    for (int i = 0; i < 3; ++i) change_page_and_build(i);
    for (auto &rec : display_frame)
        if (!rec.pixels) std::_Exit(2);

    std::atomic<bool> quit{false};
    std::thread reader([&] {
        uint32_t sum = 0;
        while (!quit.load(std::memory_order_relaxed))
            for (auto &rec : display_frame)
                for (int64_t i = 0; i < pixels; i += 61) sum += rec.pixels[i];
        volatile uint32_t keep = sum;
        (void)keep;
    });
    for (int i = 3; i < 303; ++i) change_page_and_build(i);
    quit.store(true, std::memory_order_relaxed);
    reader.join();
    std::exit(0);
}

TEST_F(DisplayFramesDeathTest, AFrameReaderRacingTheBuilderIsReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The children stop at the first report whatever options this run was given (they inherit them).
    const char *options = getenv("TSAN_OPTIONS");
    const std::string saved = options ? options : "";
    setenv("TSAN_OPTIONS", (saved + ":halt_on_error=1").c_str(), 1);
    for (bool text_page : {false, true}) {
        EXPECT_EXIT(race_a_frame_reader_against_builds(text_page), testing::ExitedWithCode(66),
                    "ThreadSanitizer: data race")
            << (text_page ? "text page" : "32-bit page");
    }
    if (options)
        setenv("TSAN_OPTIONS", saved.c_str(), 1);
    else
        unsetenv("TSAN_OPTIONS");
}
#endif

// ---- the pass and the statements ----

TEST_F(DisplayFrames, HiddenScreenReservesNothingButCountsAsAPass) {
    screen_hide = 1;
    display();
    EXPECT_EQ(count_in(FRAME_FREE), 3);
    EXPECT_EQ(display_frame_order_next.load(), 1);
    EXPECT_EQ(display_called.load(), 1);
}

TEST_F(DisplayFrames, NoRecordToReserveIsReportedAndThePassEnds) {
    display_frame[0].state = FRAME_SHOWN;
    display_frame[1].state = FRAME_BUILDING;
    display_frame[2].state = FRAME_SHOWN;
    autodisplay = -1;
    const char *display_env = getenv("DISPLAY");
    const std::string saved = display_env ? display_env : "";
    unsetenv("DISPLAY");
    testing::internal::CaptureStderr();
    display();
    const std::string said = testing::internal::GetCapturedStderr();
    if (display_env) setenv("DISPLAY", saved.c_str(), 1);

    EXPECT_EQ(said, "Alert: Software frame buffer: Failed to find available frame\n");
    EXPECT_EQ(display_called.load(), 0);
    EXPECT_EQ(autodisplay.load(), -1); // the end of the pass did not run
    EXPECT_EQ(display_frame_order_next.load(), 1);
}

TEST_F(DisplayFrames, HeldDisplayLockBuildsNothing) {
    lock_display = 2;
    display();
    EXPECT_EQ(count_in(FRAME_FREE), 3);
    EXPECT_EQ(display_called.load(), 1);
    lock_display = 0;
}

TEST_F(DisplayFrames, DisplayStatementHandsOnePassToTheDisplayThreadAndTurnsAutomaticDisplayOff) {
    write_sample_cells();
    std::atomic<bool> quit{false};
    std::thread display_loop([&] {
        while (!quit) {
            if (autodisplay.load()) display();
            frame.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    EXPECT_EQ(func__autodisplay(), -1);
    sub__display();
    EXPECT_EQ(autodisplay.load(), 0);
    EXPECT_EQ(func__autodisplay(), 0);
    const int64_t order = last_hardware_display_frame_order.load();
    EXPECT_GT(order, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(last_hardware_display_frame_order.load(), order); // no further passes
    quit = true;
    display_loop.join();

    // With automatic display off the statement runs the pass itself.
    display_called = 0;
    put_cell(0, 0, 'X', 0x07);
    sub__display();
    EXPECT_EQ(display_called.load(), 1);
    EXPECT_GT(last_hardware_display_frame_order.load(), order);
    sub__autodisplay();
    EXPECT_EQ(func__autodisplay(), -1);
}

} // namespace
