// The presentation's decisions without a window: where the screen lands in the window, how screen
// rectangles map to window pixels, which display frame the draw callback takes, how the window follows
// the frame's size, full-screen requests, and the redraw-rate and layer-order statements.
#include "libzv/display/display_frames.h"
#include "libzv/display/display_order.h"
#include "libzv/display/environment_2d.h"
#include "libzv/display/gl_presentation.h"
#include "libzv/display/window_state.h"
#include "libzv/src/errors/error_handle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The window-size state as start-up leaves it, put back around each test.
struct Presentation : testing::Test {
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        clear_error();
        current_window_width = display_x_prev = 640;
        current_window_height = display_y_prev = 400;
        resize_pending = 1;
        resize_snapback = 1;
        resize_snapback_x = 640;
        resize_snapback_y = 400;
        resize_auto = 0;
        resize_auto_ideal_aspect = resize_auto_accept_aspect = 1.6f;
        full_screen = 0;
        full_screen_set = -1;
        fullscreen_smooth = 0;
        force_display_update = 0;
        max_fps = 60;
        auto_fps = 0;
        sub__displayorder(1, 2, 3, 4);
        clear_error();
        for (display_frame_record &r : display_frame) {
            r.state = FRAME_FREE;
            r.order = 0;
        }
    }
    static void window(int32_t w, int32_t h, int32_t prev_w, int32_t prev_h) {
        current_window_width = w;
        current_window_height = h;
        display_x_prev = prev_w;
        display_y_prev = prev_h;
    }
};

TEST_F(Presentation, ThePlacementIsOneToOneUnlessFullScreenOrAutomaticScaling) {
    struct Case {
        const char *what;
        int32_t sw, sh, ww, wh, fs, fs_smooth, autoscale;
        int32_t x1, y1, x2, y2, letterbox, smooth;
    } const cases[] = {
        {"same size", 800, 600, 800, 600, 0, 0, 0, 0, 0, 799, 599, 0, 0},
        {"same size in full screen: never smoothed", 800, 600, 800, 600, 2, 1, 0, 0, 0, 799, 599, 0, 0},
        {"window smaller: cut off", 800, 600, 640, 400, 0, 0, 0, 0, 0, 799, 599, 0, 0},
        {"window larger: black around", 640, 400, 800, 600, 0, 0, 0, 0, 0, 639, 399, 0, 0},
        {"stretched", 640, 400, 1024, 768, 1, 1, 0, 0, 0, 1023, 767, 0, 1},
        {"automatic scaling, smooth", 640, 400, 1280, 700, 0, 0, 2, 0, 0, 1279, 699, 0, 1},
        {"automatic scaling, sharp", 640, 400, 1280, 700, 0, 0, 1, 0, 0, 1279, 699, 0, 0},
        {"square pixels, same aspect", 640, 400, 1280, 800, 2, 0, 0, 0, 0, 1279, 799, 0, 0},
        {"square pixels, bars left and right", 640, 400, 1600, 900, 2, 0, 0, 80, 0, 1519, 899, 1, 0},
        {"square pixels, bars top and bottom", 800, 400, 1000, 600, 2, 0, 0, 0, 50, 999, 549, 2, 0},
    };
    for (const Case &c : cases) {
        environment_2d__screen_width = c.sw;
        environment_2d__screen_height = c.sh;
        environment__window_width = c.ww;
        environment__window_height = c.wh;
        full_screen = c.fs;
        fullscreen_smooth = c.fs_smooth;
        resize_auto = c.autoscale;
        prepare_environment_2d();
        EXPECT_EQ(environment_2d__screen_x1, c.x1) << c.what;
        EXPECT_EQ(environment_2d__screen_y1, c.y1) << c.what;
        EXPECT_EQ(environment_2d__screen_x2, c.x2) << c.what;
        EXPECT_EQ(environment_2d__screen_y2, c.y2) << c.what;
        EXPECT_EQ(environment_2d__letterbox, c.letterbox) << c.what;
        EXPECT_EQ(environment_2d__screen_smooth, c.smooth) << c.what;
        const int32_t scaled_w = c.x2 - c.x1 + 1, scaled_h = c.y2 - c.y1 + 1;
        EXPECT_EQ(environment_2d__screen_scaled_width.load(), scaled_w) << c.what;
        EXPECT_EQ(environment_2d__screen_scaled_height.load(), scaled_h) << c.what;
        EXPECT_FLOAT_EQ(environment_2d__screen_x_scale, float(scaled_w) / float(c.sw)) << c.what;
        EXPECT_FLOAT_EQ(environment_2d__screen_y_scale, float(scaled_h) / float(c.sh)) << c.what;
    }
}

TEST_F(Presentation, ScreenCoordinatesRoundToTheNearestWindowPixelTiesToEven) {
    environment_2d__screen_x1 = 10;
    environment_2d__screen_y1 = 0;
    environment_2d__screen_x_scale = 2.5f;
    environment_2d__screen_y_scale = 1.5f;
    struct Case {
        int32_t coord, x1, x2, y1, y2;
    } const cases[] = {
        // x: 1 x 2.5 = 2.5 -> 2, 3 x 2.5 = 7.5 -> 8; x2 of 0: 2.5 - 1 = 1.5 -> 2. y: 1.5 -> 2, 4.5 -> 4.
        {0, 10, 12, 0, 0},
        {1, 12, 14, 2, 2},
        {3, 18, 19, 4, 5},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(environment_2d__get_window_x1_coord(c.coord), c.x1) << c.coord;
        EXPECT_EQ(environment_2d__get_window_x2_coord(c.coord), c.x2) << c.coord;
        EXPECT_EQ(environment_2d__get_window_y1_coord(c.coord), c.y1) << c.coord;
        EXPECT_EQ(environment_2d__get_window_y2_coord(c.coord), c.y2) << c.coord;
    }
    // A rectangle starts at the rounded corner and is never narrower than its scaled size.
    window_rect r = environment_2d__screen_to_window_rect(1, 1, 2, 3);
    EXPECT_EQ(r.x1, 12); // 2.5 -> 2
    EXPECT_EQ(r.x2, 16); // 2 x 2.5 + 0.99 -> 5 wide
    EXPECT_EQ(r.y1, 2);  // 1.5 -> 2
    EXPECT_EQ(r.y2, 6);  // 3 x 1.5 + 0.99 -> 5 high

    // 1:1 maps every pixel to itself.
    environment_2d__screen_x1 = 0;
    environment_2d__screen_x_scale = environment_2d__screen_y_scale = 1.0f;
    r = environment_2d__screen_to_window_rect(0, 0, 799, 599);
    EXPECT_EQ(r.x1, 0);
    EXPECT_EQ(r.y1, 0);
    EXPECT_EQ(r.x2, 799);
    EXPECT_EQ(r.y2, 599);
}

TEST_F(Presentation, TheNewestReadyFrameIsTakenAndOlderOnesGoBack) {
    struct Rec {
        int32_t state;
        int64_t order;
    };
    struct Case {
        const char *what;
        Rec before[3];
        int32_t shown, next;
        int32_t after[3];
    } const cases[] = {
        {"nothing yet",
         {{FRAME_FREE, 0}, {FRAME_FREE, 0}, {FRAME_BUILDING, 1}},
         -1,
         -1,
         {FRAME_FREE, FRAME_FREE, FRAME_BUILDING}},
        {"the first frame",
         {{FRAME_FREE, 0}, {FRAME_READY, 3}, {FRAME_BUILDING, 4}},
         -1,
         1,
         {FRAME_FREE, FRAME_SHOWN, FRAME_BUILDING}},
        {"nothing newer",
         {{FRAME_SHOWN, 5}, {FRAME_FREE, 4}, {FRAME_FREE, 0}},
         0,
         0,
         {FRAME_SHOWN, FRAME_FREE, FRAME_FREE}},
        {"two ready: the newer wins",
         {{FRAME_SHOWN, 5}, {FRAME_READY, 7}, {FRAME_READY, 6}},
         0,
         1,
         {FRAME_FREE, FRAME_SHOWN, FRAME_FREE}},
        {"a ready frame older than the shown one",
         {{FRAME_READY, 4}, {FRAME_SHOWN, 5}, {FRAME_FREE, 0}},
         1,
         1,
         {FRAME_READY, FRAME_SHOWN, FRAME_FREE}},
    };
    for (const Case &c : cases) {
        for (int i = 0; i < 3; i++) {
            display_frame[i].state = c.before[i].state;
            display_frame[i].order = c.before[i].order;
        }
        const frame_pick pick = pick_display_frame();
        EXPECT_EQ(pick.shown, c.shown) << c.what;
        EXPECT_EQ(pick.next, c.next) << c.what;
        EXPECT_TRUE(take_display_frame(pick)) << c.what;
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(display_frame[i].state.load(), c.after[i]) << c.what << " " << i;
    }
}

TEST_F(Presentation, AFrameTheBuilderTookBackIsNotShown) {
    display_frame[0].state = FRAME_SHOWN;
    display_frame[0].order = 5;
    display_frame[1].state = FRAME_READY;
    display_frame[1].order = 6;
    const frame_pick pick = pick_display_frame();
    ASSERT_EQ(pick.next, 1);
    display_frame[1].state = FRAME_BUILDING; // reserved again between the pick and the take
    EXPECT_FALSE(take_display_frame(pick));
    EXPECT_EQ(display_frame[0].state.load(), FRAME_SHOWN);
    EXPECT_EQ(display_frame[1].state.load(), FRAME_BUILDING);
}

TEST_F(Presentation, TheWindowFollowsTheFrameSize) {
    struct Case {
        const char *what;
        int32_t w, h, prev_w, prev_h; // the window now and before its last reshape
        int32_t snapback, autoscale;
        int32_t fw, fh;
        bool reshape, changed;
        int32_t nw, nh;
    } const cases[] = {
        {"the tool's first frame", 640, 400, 640, 400, 1, 0, 800, 600, true, true, 800, 600},
        {"after the reshape", 800, 600, 640, 400, 1, 0, 800, 600, false, false, 0, 0},
        {"the user enlarged it: snap back", 1000, 700, 800, 600, 1, 0, 800, 600, true, false, 800, 600},
        {"no snap-back: the user's size stays", 1000, 700, 800, 600, 0, 0, 800, 600, false, false, 0, 0},
        {"no snap-back, but the frame size changed", 1000, 700, 800, 600, 0, 0, 640, 400, true, true, 640,
         400},
        // (A 640 x 400 frame: its aspect, 1.6, is the float the window's sides are derived with.)
        {"aspect kept: both sides changed, the height more", 1000, 800, 640, 400, 0, 1, 640, 400, true, false,
         1280, 800},
        {"aspect kept: only the width changed", 1000, 400, 640, 400, 0, 1, 640, 400, true, false, 1000, 625},
        {"aspect kept: only the height changed", 640, 500, 640, 400, 0, 1, 640, 400, true, false, 800, 500},
        {"aspect already right", 1600, 1200, 800, 600, 0, 1, 800, 600, false, false, 0, 0},
    };
    for (const Case &c : cases) {
        reset();
        window(c.w, c.h, c.prev_w, c.prev_h);
        resize_pending = 0;
        resize_snapback = c.snapback;
        resize_auto = c.autoscale;
        // The size last seen: the frame's own, or another one when the frame size changes now.
        resize_snapback_x = c.changed ? c.fw + 1 : c.fw;
        resize_snapback_y = c.fh;
        const window_size_action a = decide_window_size(c.fw, c.fh);
        EXPECT_EQ(a.reshape, c.reshape) << c.what;
        EXPECT_EQ(a.frame_size_changed, c.changed) << c.what;
        EXPECT_EQ(resize_pending, c.reshape ? 1 : 0) << c.what;
        EXPECT_EQ(resize_snapback_x.load(), c.fw) << c.what;
        EXPECT_EQ(resize_snapback_y.load(), c.fh) << c.what;
        EXPECT_FLOAT_EQ(resize_auto_ideal_aspect, float(c.fw) / float(c.fh)) << c.what;
        if (c.reshape) {
            EXPECT_EQ(a.width, c.nw) << c.what;
            EXPECT_EQ(a.height, c.nh) << c.what;
        }
    }
}

TEST_F(Presentation, TheAspectKeeperAcceptsTheSizeItAskedFor) {
    window(1000, 600, 800, 600);
    resize_snapback = 0;
    resize_auto = 1;
    resize_snapback_x = 800;
    resize_snapback_y = 600;
    window_size_action a = decide_window_size(800, 600);
    ASSERT_TRUE(a.reshape);
    // The window manager gives a size of nearly that aspect; asked for it once, it is accepted.
    window(a.width, a.height, 1000, 600);
    resize_pending = 0;
    a = decide_window_size(800, 600);
    EXPECT_FALSE(a.reshape);
}

TEST_F(Presentation, FullScreenRequestsWaitForAPendingReshape) {
    resize_pending = 1;
    full_screen_set = 1;
    full_screen_action a = decide_full_screen(800, 600);
    EXPECT_FALSE(a.enter);
    EXPECT_EQ(full_screen_set.load(), 1) << "still pending";

    resize_pending = 0;
    a = decide_full_screen(800, 600);
    EXPECT_TRUE(a.enter);
    EXPECT_FALSE(a.reshape);
    EXPECT_EQ(full_screen.load(), 1);
    EXPECT_EQ(full_screen_set.load(), -1);

    full_screen_set = 2; // already full screen: only the kind changes
    a = decide_full_screen(800, 600);
    EXPECT_FALSE(a.enter);
    EXPECT_EQ(full_screen.load(), 2);

    full_screen_set = 0; // back to a window of the frame's size
    a = decide_full_screen(800, 600);
    EXPECT_TRUE(a.reshape);
    EXPECT_EQ(a.width, 800);
    EXPECT_EQ(a.height, 600);
    EXPECT_EQ(resize_pending, 1);
    EXPECT_EQ(full_screen.load(), 0);
    EXPECT_EQ(full_screen_set.load(), -1);

    full_screen_set = 0; // windowed already: nothing to do but take the request
    resize_pending = 0;
    a = decide_full_screen(800, 600);
    EXPECT_FALSE(a.reshape || a.enter);
    EXPECT_EQ(full_screen_set.load(), -1);
}

// A static screen: the builder discards its passes, which moves the frame order every pass. Redrawing
// then matters only for hardware commands (they belong to one order and must appear and go away) and
// for settings that change the picture without a frame.
TEST(PresentationRedraw, AnUnchangedFrameIsDrawnAgainOnlyWhenSomethingCanLookDifferent) {
    struct row {
        redraw_reasons why; // new frame, order moved, full screen, resized, exposed, settings, commands
                            // now, commands last draw
        bool redraw;
    } rows[] = {
        {{false, false, false, false, false, false, false, false}, false}, // nothing at all
        {{false, true, false, false, false, false, false, false}, false},  // a discarded pass, no commands
        {{true, true, false, false, false, false, false, false}, true},    // a new frame
        {{false, false, true, false, false, false, false, false}, true},   // full screen asked
        {{false, false, false, true, false, false, false, false}, true},   // reshaped
        {{false, false, false, false, true, false, false, false}, true},   // uncovered
        {{false, true, false, false, false, true, false, false}, true},    // layer order or scaling set
        {{false, false, false, false, false, true, false, false}, true},   // ... with automatic display off
        {{false, true, false, false, false, false, true, false}, true},    // a put waits for this order
        {{false, true, false, false, false, false, false, true}, true},    // last draw's put must go away
        {{false, false, false, false, false, false, true, true}, false},   // same order: drawn already
    };
    for (const row &r : rows) {
        const redraw_reasons &w = r.why;
        EXPECT_EQ(redraw_needed(w), r.redraw)
            << w.new_frame << w.order_moved << w.full_screen_pending << w.resized << w.exposed
            << w.settings_changed << w.commands_now << w.commands_last_draw;
    }
}

// Each statement that changes how the frame is drawn counts the settings generation up, which the draw
// callback compares with its last draw's; setting what is already set counts nothing, so a program that
// repeats its settings in a loop does not make a static screen draw again and again.
TEST_F(Presentation, SettingsThatChangeThePictureAskForADrawAndOnlyWhenTheyChange) {
    struct Case {
        const char *what;
        void (*act)();
        bool counts;
    } const cases[] = {
        {"software screen hidden", [] { sub__displayorder(2, 0, 0, 0); }, true},
        {"layers reordered", [] { sub__displayorder(2, 1, 3, 4); }, true},
        {"the same order again", [] { sub__displayorder(1, 2, 3, 4); }, false},
        {"an order refused", [] { sub__displayorder(1, 1, 0, 0); }, false},
        {"custom GL only", [] { sub__glrender(3); }, true},
        {"custom GL behind", [] { sub__glrender(1); }, true},
        {"no custom GL type", [] { sub__glrender(0); }, false},
        {"automatic scaling on", [] { sub__resize(0, 1); }, true},
        {"automatic scaling, smooth", [] { sub__resize(0, 2); }, true},
        {"automatic scaling off again", [] { sub__resize(0, 0); }, false},
        {"snap-back off", [] { sub__resize(1, 0); }, true},
        {"snap-back on again", [] { sub__resize(2, 0); }, false},
        {"full-screen smoothing on", [] { sub__fullscreen(0, 1); }, true},
        {"full-screen smoothing off again", [] { sub__fullscreen(0, 0); }, false},
    };
    for (const Case &c : cases) {
        reset();
        const uint32_t before = presentation_settings_generation.load();
        c.act();
        EXPECT_EQ(presentation_settings_generation.load() != before, c.counts) << c.what;
    }
    // Hidden and shown again: each change draws.
    reset();
    uint32_t seen = presentation_settings_generation.load();
    for (int round = 0; round < 3; round++) {
        sub__displayorder(2, 0, 0, 0);
        EXPECT_NE(presentation_settings_generation.load(), seen) << "hidden, round " << round;
        seen = presentation_settings_generation.load();
        sub__displayorder(1, 2, 3, 4);
        EXPECT_NE(presentation_settings_generation.load(), seen) << "shown, round " << round;
        seen = presentation_settings_generation.load();
    }
    clear_error();
}

// The program asks for full screen and then for a window before the next draw, and the draw may be
// anywhere in taking the first request when the second comes. The window ends windowed every time.
TEST_F(Presentation, TheLastFullScreenRequestWinsWhereverTheDrawIsWhenItComes) {
    enum { before_seen, after_seen, after_carried_out, after_cleared, points };
    const char *const names[points] = {"before the draw", "after it saw the request", "after it set the mode",
                                       "after it cleared the request"};
    for (int at = 0; at < points; at++) {
        reset();
        resize_pending = 0;
        sub__fullscreen(0, 0); // stretched
        auto program = [&](int point) {
            if (point == at) sub__fullscreen(1, 0); // back to a window
        };
        // One draw, its moves as decide_full_screen makes them, with the program's request between.
        program(before_seen);
        const int32_t requested = full_screen_set.load();
        program(after_seen);
        bool entered = false, left = false;
        if (requested != -1) entered = apply_full_screen_request(requested, 800, 600).enter;
        program(after_carried_out);
        if (requested != -1) full_screen_request_done(requested);
        program(after_cleared);
        // The draws after it, each once the reshape the one before asked for has arrived.
        for (int draw = 0; draw < 3; draw++) {
            resize_pending = 0;
            const full_screen_action a = decide_full_screen(800, 600);
            entered |= a.enter;
            left |= a.reshape;
        }
        EXPECT_EQ(full_screen.load(), 0) << names[at];
        EXPECT_EQ(full_screen_set.load(), -1) << names[at];
        EXPECT_EQ(func__fullscreen(), 0) << names[at];
        EXPECT_EQ(left, entered) << names[at]
                                 << ": full screen entered without the way back, or back "
                                    "without having gone";
    }
    force_display_update = 0;
}

TEST_F(Presentation, ARequestForTheModeShownIsTakenEvenWhileAReshapeIsPending) {
    resize_pending = 1;
    full_screen = 0;
    sub__fullscreen(1, 0); // a window, as it is
    const full_screen_action a = decide_full_screen(800, 600);
    EXPECT_FALSE(a.reshape || a.enter);
    EXPECT_EQ(full_screen_set.load(), -1) << "a no-op request would hold off the size policy";
    EXPECT_EQ(resize_pending, 1);
}

TEST_F(Presentation, TheRedrawRate) {
    struct Case {
        double rate;
        int32_t passed;
        int32_t error;
        double max_fps;
        int32_t auto_fps;
    } const cases[] = {
        {500, 2, 0, 200, 0}, {30, 2, 0, 30, 0}, {1, 2, 0, 1, 0},   {0.5, 2, 5, 60, 0},
        {NAN, 2, 5, 60, 0},  {30, 1, 0, 60, 1}, {30, 0, 5, 60, 0}, {30, 3, 5, 60, 0},
    };
    for (const Case &c : cases) {
        reset();
        sub__fps(c.rate, c.passed);
        EXPECT_EQ(new_error.load(), c.error) << c.rate << " " << c.passed;
        EXPECT_EQ(max_fps.load(), c.max_fps) << c.rate << " " << c.passed;
        EXPECT_EQ(auto_fps.load(), c.auto_fps) << c.rate << " " << c.passed;
    }
    // A pending error: nothing happens.
    reset();
    error(7);
    sub__fps(30, 2);
    EXPECT_EQ(max_fps.load(), 60);
    EXPECT_EQ(new_error.load(), 7);
}

TEST_F(Presentation, TheLayerOrder) {
    struct Case {
        int32_t a, b, c, d;
        int32_t error;
        int32_t screen, hardware, hardware1, glrender;
    } const cases[] = {
        {2, 0, 0, 0, 0, 0, 1, 0, 0}, // only the hardware layer
        {4, 3, 2, 1, 0, 4, 3, 2, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 1, 0, 4, 0, 0, 0}, {1, 1, 0, 0, 5, 1, 2, 3, 4}, // named twice: nothing changes
        {5, 0, 0, 0, 5, 1, 2, 3, 4}, {-1, 0, 0, 0, 5, 1, 2, 3, 4},
    };
    for (const Case &c : cases) {
        reset();
        sub__displayorder(c.a, c.b, c.c, c.d);
        EXPECT_EQ(new_error.load(), c.error) << c.a << c.b << c.c << c.d;
        EXPECT_EQ(displayorder_screen.load(), c.screen) << c.a << c.b << c.c << c.d;
        EXPECT_EQ(displayorder_hardware.load(), c.hardware) << c.a << c.b << c.c << c.d;
        EXPECT_EQ(displayorder_hardware1.load(), c.hardware1) << c.a << c.b << c.c << c.d;
        EXPECT_EQ(displayorder_glrender.load(), c.glrender) << c.a << c.b << c.c << c.d;
    }
}

TEST_F(Presentation, TheCustomGlShortcuts) {
    struct Case {
        int32_t type;
        int32_t screen, hardware, hardware1, glrender;
    } const cases[] = {
        {1, 2, 3, 4, 1}, // custom GL behind
        {2, 1, 2, 4, 3}, // custom GL between the hardware layers
        {3, 0, 0, 0, 1}, // custom GL only
        {0, 1, 2, 3, 4}, // others do nothing
        {4, 1, 2, 3, 4},
    };
    for (const Case &c : cases) {
        reset();
        sub__glrender(c.type);
        EXPECT_EQ(new_error.load(), 0) << c.type;
        EXPECT_EQ(displayorder_screen.load(), c.screen) << c.type;
        EXPECT_EQ(displayorder_hardware.load(), c.hardware) << c.type;
        EXPECT_EQ(displayorder_hardware1.load(), c.hardware1) << c.type;
        EXPECT_EQ(displayorder_glrender.load(), c.glrender) << c.type;
    }
}

} // namespace
