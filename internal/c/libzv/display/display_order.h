// The order in which the window draws its layers: each holds the position (1 to 4) of its layer, or 0
// when the layer is not drawn. The program thread writes (the display-order statements); the builder and
// the window thread read.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<int32_t> displayorder_screen;    // the software screen (the display frame)
extern std::atomic<int32_t> displayorder_hardware;  // hardware-image drawing commands
extern std::atomic<int32_t> displayorder_hardware1; // the second layer of them
extern std::atomic<int32_t> displayorder_glrender;  // custom GL drawing (draws nothing here)
