// Window state without a window: the request flags the statements leave for the draw callback, the
// statements that need a window, the title and the reading of a drop. The window tests cover what the
// window itself does.
#include "libzv/display/display_frames.h"
#include "libzv/display/environment_2d.h"
#include "libzv/display/gl_presentation.h"
#include "libzv/display/window_state.h"
#include "libzv/platform/platform.h"
#include "libzv/src/threads/glut-main-thread.h"
#include "tests/support/fresh_strings.h"
#include "tests/support/take_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies by the stored length instead of looking for a closing zero.
std::string text(const zvs *s) {
    return std::string(reinterpret_cast<const char *>(s->chars), size_t(s->length));
}

// The state under test is global, so each test starts from the values set here. SetUp stops if a
// window is up, because the expected errors and flags hold only without one.
struct WindowState : FreshStrings {
    void SetUp() override {
        FreshStrings::SetUp();
        ASSERT_FALSE(libzv_is_glut_up());
        full_screen = 0;
        // -1 means no change is pending; 0, 1 and 2 are the modes that can be requested.
        full_screen_set = -1;
        fullscreen_smooth = 0;
        force_display_update = 0;
        resize_snapback = 1;
        resize_auto = 0;
        resize_event = 0;
        // The title is a new[] array held by the global, so it is freed before the pointer is
        // cleared.
        delete[] window_title;
        window_title = nullptr;
        // Lets go of a drop an earlier test may have left, so the counts start at 0.
        sub__finishdrop();
        dropped_file_position = -1;
    }
    void TearDown() override {
        full_screen_set = -1;
        force_display_update = 0;
        resize_snapback = 1;
        resize_auto = 0;
        FreshStrings::TearDown();
    }
    // Builds a drop as the platform layer would and hands it over; the helper doesn't use or free
    // it afterwards.
    static void drop(const std::vector<std::string> &names) {
        platform_drop *d = platform_drop_new();
        for (const std::string &n : names) platform_drop_add(d, n);
        window_files_dropped(d);
    }
    // The second argument says whether an index was given. With 0 the next name in order is read;
    // with 1 the index counts from 1.
    static std::string next_file() { return text(func__droppedfile(0, 0)); }
    static std::string file_at(int32_t index) { return text(func__droppedfile(index, 1)); }
};

TEST_F(WindowState, FullScreenMethodsRequestTheirModeForTheNextDraw) {
    // The method alone decides the request: 0 and 2 ask for mode 1, 3 for mode 2, 1 and 4 for mode
    // 0, whatever the current mode. The smooth flag follows passed.
    struct {
        int32_t method, passed, current, requested, smooth;
    } cases[] = {
        {0, 0, 0, 1, 0},                  // stretched
        {2, 1, 0, 1, 1},                  // stretched, smoothly
        {3, 1, 0, 2, 1},                  // square pixels from a window, smoothly
        {1, 0, 2, 0, 0},                  // back to a window
        {4, 1, 1, 0, 1}, {0, 0, 1, 1, 0}, // the mode shown: asked for all the same, the draw does nothing
        {3, 0, 2, 2, 0}, {1, 1, 0, 0, 1},
    };
    for (auto &c : cases) {
        full_screen = c.current;
        full_screen_set = -1;
        force_display_update = 0;
        sub__fullscreen(c.method, c.passed);
        EXPECT_EQ(full_screen_set.load(), c.requested) << "method " << c.method << " from " << c.current;
        EXPECT_EQ(fullscreen_smooth.load(), c.smooth) << "method " << c.method;
        // The flag holds 1, but the function reports true as -1.
        EXPECT_EQ(func__fullscreensmooth(), -c.smooth);
        // A pending request is reported before any draw has applied it: in the first row
        // full_screen is still 0 and the answer is 1.
        EXPECT_EQ(func__fullscreen(), c.requested != -1 ? c.requested : c.current);
        EXPECT_EQ(force_display_update.load(), 1);
    }
    EXPECT_EQ(take_error(), 0);
}

TEST_F(WindowState, FullScreenAskingForTheCurrentModeReplacesAPendingChange) {
    sub__fullscreen(0, 0);
    EXPECT_EQ(func__fullscreen(), 1);
    // full_screen is still 0 here, so this asks for the mode already shown. It must still be
    // stored, or the pending 1 would take the next draw to full screen.
    sub__fullscreen(1, 0);
    EXPECT_EQ(full_screen_set.load(), 0);
    EXPECT_EQ(func__fullscreen(), 0);
}

// Methods 0 to 4 are valid. The smooth argument is passed as 1, so a flag still at 0 shows that
// the method is checked before anything is stored.
TEST_F(WindowState, FullScreenMethodOutsideTheStatementIsErrorFiveAndChangesNothing) {
    for (int32_t method : {-1, 5, 100}) {
        sub__fullscreen(method, 1);
        EXPECT_EQ(take_error(), 5) << method;
        EXPECT_EQ(full_screen_set.load(), -1);
        EXPECT_EQ(fullscreen_smooth.load(), 0);
    }
}

TEST_F(WindowState, AllowFullScreenMapsTheStatementsCodes) {
    const int32_t mode_of[] = {0, 1, 2, -1, 0, -1};   // none given, stretch, square, off, all, off
    const int32_t smooth_of[] = {0, 1, -1, 0, -1, 5}; // none given, smooth, off, all, off, as given
    // Each code goes in as both arguments, so one index serves both tables: code 2 gives mode 2
    // and smooth -1.
    for (int32_t code = 0; code < 6; code++) {
        sub__allowfullscreen(code, code);
        EXPECT_EQ(fullscreen_allowedmode.load(), mode_of[code]) << code;
        EXPECT_EQ(fullscreen_allowedsmooth.load(), smooth_of[code]) << code;
    }
    // SetUp and TearDown don't touch the allowed modes, so the test puts them back to 0 itself.
    sub__allowfullscreen(0, 0);
}

TEST_F(WindowState, ResizeReportsEachReshapeOnceOnlyWithoutSnapBack) {
    // -1 marks a reshape not yet reported. While snap-back is on, func__resize answers 0 and
    // leaves the mark, so the same event is still there to report once snap-back is off.
    resize_event = -1;
    resize_event_x = 1000;
    resize_event_y = 700;
    EXPECT_EQ(func__resize(), 0) << "the window springs back, so there is no resize to report";
    EXPECT_EQ(resize_event.load(), -1);

    // The first argument turns snap-back off with 1 and on with 2; the second ends up in
    // resize_auto.
    sub__resize(1, 2);
    EXPECT_EQ(resize_snapback.load(), 0);
    EXPECT_EQ(resize_auto.load(), 2);
    EXPECT_EQ(func__resize(), -1);
    EXPECT_EQ(func__resize(), 0);
    // The size stays readable after the event has been taken.
    EXPECT_EQ(func__resizewidth(), 1000);
    EXPECT_EQ(func__resizeheight(), 700);

    sub__resize(2, 0);
    EXPECT_EQ(resize_snapback.load(), 1);
    EXPECT_EQ(resize_auto.load(), 0);
    environment_2d__screen_scaled_width = 1280;
    environment_2d__screen_scaled_height = 800;
    EXPECT_EQ(func__scaledwidth(), 1280);
    EXPECT_EQ(func__scaledheight(), 800);
}

TEST_F(WindowState, TitleIsEmptyUntilSetThenACopyOfTheText) {
    EXPECT_EQ(text(func__title()), "");
    zvs *t = zvs_new_txt("First");
    sub__title(t);
    EXPECT_EQ(text(func__title()), "First");
    ASSERT_NE(window_title, nullptr);
    EXPECT_STREQ(window_title, "First"); // zero-terminated for the window's creation

    // With an error pending the statement does nothing: the old title stays and the error is still
    // 7.
    error(7);
    sub__title(zvs_new_txt("Second"));
    EXPECT_EQ(take_error(), 7);
    EXPECT_EQ(text(func__title()), "First");
}

TEST_F(WindowState, StatementsThatNeedTheWindowAreErrorFiveWithoutOne) {
    // take_error runs after each call, so an error left by one can't pass for that of the next.
    // Forms 0 and 3 are invalid in themselves and give the same 5 as the missing window.
    struct {
        const char *what;
        void (*call)();
    } calls[] = {
        {"screenmove centred", [] { sub__screenmove(0, 0, 1); }},
        {"screenmove to x, y", [] { sub__screenmove(10, 20, 2); }},
        {"screenmove form 0", [] { sub__screenmove(10, 20, 0); }},
        {"screenmove form 3", [] { sub__screenmove(10, 20, 3); }},
        {"screenx", [] { func__screenx(); }},
        {"screeny", [] { func__screeny(); }},
        {"screenicon", [] { sub_screenicon(); }},
    };
    for (auto &c : calls) {
        c.call();
        EXPECT_EQ(take_error(), 5) << c.what;
    }
    EXPECT_EQ(func_screenicon(), 0);
    EXPECT_EQ(func_windowexists(), 0);
    EXPECT_EQ(func__handle(), 0);
    EXPECT_EQ(func__hasfocus(), 0);
}

// The mode is checked before the window: form 2 raises nothing in full screen, though without a
// window it is error 5 in windowed mode.
TEST_F(WindowState, ScreenMoveDoesNothingInFullScreenOrWhileAnErrorIsPending) {
    full_screen = 1;
    sub__screenmove(10, 20, 2);
    EXPECT_EQ(take_error(), 0);
    sub__screenmove(10, 20, 3);
    EXPECT_EQ(take_error(), 5) << "the form is checked before the mode";
    full_screen = 0;
    error(6);
    sub__screenmove(10, 20, 0);
    EXPECT_EQ(take_error(), 6);
}

TEST_F(WindowState, FileDropWithoutWindowChangesNothing) {
    sub__filedrop(1);
    EXPECT_EQ(func__filedrop(), 0);
}

// The total counts the whole drop, not the names still unread: it stays 3 after two reads and
// falls to 0 only when the last name has been read in order.
TEST_F(WindowState, DroppedFilesReadInOrderThenTheDropIsLetGo) {
    const std::string long_name = "/tmp/" + std::string(300, 'n') + ".png"; // past any 260-byte buffer
    drop({"/tmp/a b.png", long_name, "/tmp/c"});
    EXPECT_EQ(func__totaldroppedfiles(), 3);
    EXPECT_EQ(next_file(), "/tmp/a b.png");
    EXPECT_EQ(next_file(), long_name);
    EXPECT_EQ(func__totaldroppedfiles(), 3);
    EXPECT_EQ(next_file(), "/tmp/c");
    EXPECT_EQ(func__totaldroppedfiles(), 0) << "reading the last name lets the drop go";
    EXPECT_EQ(next_file(), "");
    EXPECT_EQ(dropped_file_position, -1);
}

TEST_F(WindowState, DroppedFilesByIndexKeepTheDropAndSetTheReadingPosition) {
    drop({"/x/1", "/x/2", "/x/3"});
    EXPECT_EQ(file_at(3), "/x/3");
    EXPECT_EQ(func__totaldroppedfiles(), 3) << "an indexed read of the last name keeps the drop";
    // Moves the position back from the third name to the second, so the read in order that follows
    // returns the third, and being the last it lets the drop go.
    EXPECT_EQ(file_at(2), "/x/2");
    EXPECT_EQ(next_file(), "/x/3") << "reading on continues after the indexed name";
    EXPECT_EQ(func__totaldroppedfiles(), 0);
}

TEST_F(WindowState, DroppedFileIndexOutsideTheDropGivesNothingAndKeepsIt) {
    drop({"/x/1", "/x/2"});
    // Moves the position off -1, so the loop can show that a bad index puts it back. Valid indexes
    // here are 1 and 2.
    next_file();
    for (int32_t index : {0, -4, 3, 1000}) {
        EXPECT_EQ(file_at(index), "") << index;
        EXPECT_EQ(func__totaldroppedfiles(), 2) << index;
        EXPECT_EQ(dropped_file_position, -1) << index;
    }
    EXPECT_EQ(next_file(), "/x/1") << "the position was reset";
}

TEST_F(WindowState, NewDropReplacesAHeldOneAndIsReadFromItsStart) {
    drop({"/old/1", "/old/2", "/old/3"});
    EXPECT_EQ(next_file(), "/old/1");
    // Arrives with the old drop partly read. Had the position been kept, the only name of the new
    // drop would be passed over.
    drop({"/new/1"});
    EXPECT_EQ(func__totaldroppedfiles(), 1);
    EXPECT_EQ(next_file(), "/new/1");
    EXPECT_EQ(next_file(), "");
}

TEST_F(WindowState, FinishDropLetsTheDropGo) {
    drop({"/x/1", "/x/2"});
    sub__finishdrop();
    EXPECT_EQ(func__totaldroppedfiles(), 0);
    EXPECT_EQ(next_file(), "");
    EXPECT_EQ(file_at(1), "");
    sub__finishdrop(); // nothing held: nothing to do
}

} // namespace
