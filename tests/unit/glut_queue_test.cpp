// The queue's behaviour while no window exists (the unit-test process never creates one). With a window,
// the window tests cover ordering, the cache and titles.
#include "libzv/src/threads/glut-main-thread.h"
#include "libzv/src/threads/glut_message.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

namespace {

int destroyed = 0;
int executed = 0;

struct counting_message : glut_message {
    explicit counting_message(bool wait) : glut_message(wait) {}
    ~counting_message() override { destroyed++; }
    void execute() override { executed++; }
};

TEST(GlutQueueWithoutWindow, WaitingSenderIsReleasedAndNothingRuns) {
    ASSERT_FALSE(libzv_is_glut_up());
    executed = destroyed = 0;
    {
        counting_message msg(true);
        libzv_queue_glut_message(&msg);
        msg.wait_for_response(); // would hang if the message were kept for a window that never comes
    }
    EXPECT_EQ(executed, 0);
    EXPECT_EQ(destroyed, 1);
}

TEST(GlutQueueWithoutWindow, FireAndForgetMessageIsDropped) {
    executed = destroyed = 0;
    libzv_queue_glut_message(new counting_message(false));
    EXPECT_EQ(executed, 0);
    EXPECT_EQ(destroyed, 1);
    // The wrappers drop theirs the same way (a leak here would show under the address sanitizer).
    libzv_glut_set_window_title("dropped");
    libzv_glut_position_window(1, 2);
    libzv_glut_show_window();
}

TEST(GlutQueueWithoutWindow, GetAnswersZero) {
    for (int id : {GLUT_WINDOW_WIDTH, GLUT_WINDOW_HEIGHT, GLUT_WINDOW_X, GLUT_WINDOW_HEADER_HEIGHT})
        EXPECT_EQ(libzv_glut_get(id), 0) << "id " << id;
}

TEST(GlutQueueWithoutWindow, TitleMessageKeepsItsOwnCopy) {
    char text[] = "Copied title";
    glut_message_set_window_title msg(text);
    text[0] = 'X';
    EXPECT_STREQ(msg.title, "Copied title");
    glut_message_set_window_title none(nullptr);
    EXPECT_STREQ(none.title, "");
}

} // namespace
