// Display frames: the builder turns the visible page into a self-contained 32-bit picture and publishes
// it in one of three records; the window thread shows the newest. The records rotate between the two
// without a lock: each state change is one atomic store, FRAME_READY published with release order after
// the pixels and size are written, states read with acquire order.
#pragma once

#include <atomic>
#include <cstdint>

constexpr int32_t FRAME_FREE = 1;     // not in use, may be reserved
constexpr int32_t FRAME_BUILDING = 2; // reserved by the builder, being composed
constexpr int32_t FRAME_READY = 3;    // complete, not yet shown
constexpr int32_t FRAME_SHOWN = 4;    // taken by the window thread, its texture is on screen

struct display_frame_record {
    std::atomic<int32_t> state{FRAME_FREE};
    std::atomic<int64_t> order{0}; // given at reservation; larger is newer
    uint32_t *pixels = nullptr;    // rows top to bottom, 0xAARRGGBB
    int32_t width = 0, height = 0;
    int32_t capacity = 0; // bytes allocated for pixels; only grows
};

// The three records. Only the builder reserves, fills and discards; only the window thread shows and
// frees the ones a newer frame replaced.
extern display_frame_record display_frame[3];
// The order the next reservation receives.
extern std::atomic<int64_t> display_frame_order_next;
// The order of the last reservation the builder finished or discarded: a change tells the window
// thread to draw again.
extern std::atomic<int64_t> last_hardware_display_frame_order;
