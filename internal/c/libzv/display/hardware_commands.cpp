// The hardware drawing command queue: a mutex-guarded list the program thread appends to and the window
// thread replays and retires.
#include "hardware_commands.h"

#include "display_frames.h"
#include "hardware_images.h"
#include "libzv/src/logging/logging.h"
#include "libzv/src/threads/glut-main-thread.h"
#include "libzv/src/threads/list.h"
#include "libzv/startup.h"
#include "libzv/video/image_handles.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace {

enum command_kind : int32_t { COMMAND_PUT = 1, COMMAND_FREE_IMAGE = 2 };

struct hardware_command {
    int64_t order; // the display frame order the command belongs to
    int32_t kind;
    int32_t handle;
    int32_t x1, y1, x2, y2; // put: destination in screen pixels
    int32_t layer;          // put: hardware layer 0 or 1
    int32_t blend;          // put: 1 blends by the image's alpha (its blending switch when queued)
};

std::mutex commands_mutex;              // guards commands and refusing
std::vector<hardware_command> commands; // oldest first
bool refusing = false;                  // a put was refused for a full queue; logged once until it drains
std::vector<hardware_command> due;      // window thread's scratch, reused across frames

// The order of the frame being built next: a command queued now shows with it.
int64_t current_order() {
    return display_frame_order_next.load(std::memory_order_acquire);
}

bool push(std::vector<hardware_command> &to, const hardware_command &c) {
    try {
        to.push_back(c);
        return true;
    } catch (const std::bad_alloc &) {
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_LIBZV, "No memory to queue a hardware command");
        return false;
    }
}

// Frees a record that no GL object belongs to; the caller has made sure no other thread uses it.
void release_without_gl(int32_t handle) {
    hardware_img_struct *im = hardware_img_record(handle);
    if (!im) return;
    free(im->pixels);
    im->pixels = nullptr;
    list_remove(hardware_img_handles, int64_t(handle) - HARDWARE_IMG_HANDLE_OFFSET);
}

} // namespace

int32_t hardware_img_queue_put(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               int32_t layer) {
    const hardware_img_struct *im = hardware_img_live(handle);
    if (!im) return 0;
    const int32_t blend = im->blend_off ? 0 : 1;
    std::lock_guard<std::mutex> hold(commands_mutex);
    if (int64_t(commands.size()) >= hardware_commands_max) {
        if (!refusing) {
            LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_LIBZV, "Hardware command queue full: puts are dropped");
            refusing = true;
        }
        return 0;
    }
    const hardware_command put{current_order(), COMMAND_PUT, handle, x1, y1, x2, y2, layer ? 1 : 0, blend};
    return push(commands, put) ? 1 : 0;
}

void hardware_img_queue_free(int32_t handle) {
    hardware_img_struct *im = hardware_img_live(handle);
    if (!im) return;
    im->valid.store(0, std::memory_order_release);
    std::lock_guard<std::mutex> hold(commands_mutex);
    if (!libzv_is_glut_up()) {
        // Nothing draws: drop the image's puts so a later image in the same slot is not drawn for it.
        std::erase_if(commands, [handle](const hardware_command &c) { return c.handle == handle; });
        release_without_gl(handle);
        return;
    }
    push(commands, {current_order(), COMMAND_FREE_IMAGE, handle, 0, 0, 0, 0, 0, 0});
}

void hardware_commands_retire(int64_t order) {
    due.clear();
    {
        std::lock_guard<std::mutex> hold(commands_mutex);
        size_t kept = 0;
        for (size_t i = 0; i < commands.size(); i++) {
            if (commands[i].order < order) {
                if (commands[i].kind == COMMAND_FREE_IMAGE) push(due, commands[i]);
            } else {
                commands[kept++] = commands[i];
            }
        }
        commands.resize(kept);
        if (int64_t(kept) < hardware_commands_max) refusing = false;
    }
    for (const hardware_command &c : due) free_hardware_img(c.handle);
}

void hardware_commands_replay(int64_t order, int32_t layer) {
    due.clear();
    {
        std::lock_guard<std::mutex> hold(commands_mutex);
        for (const hardware_command &c : commands) {
            if (c.order == order && c.kind == COMMAND_PUT && c.layer == layer) push(due, c);
        }
    }
    for (const hardware_command &c : due) {
        const hardware_img_struct *im = hardware_img_record(c.handle);
        if (!im) continue;
        hardware_img_put(c.x1, c.y1, c.x2, c.y2, c.handle, 0, 0, 0, im->w - 1, im->h - 1, c.blend, 0);
    }
    hardware_buffer_flush();
}

int64_t hardware_commands_pending() {
    std::lock_guard<std::mutex> hold(commands_mutex);
    return int64_t(commands.size());
}
