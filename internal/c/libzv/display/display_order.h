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

// Layer codes of the display-order statement.
constexpr int32_t DISPLAYORDER_SCREEN = 1, DISPLAYORDER_HARDWARE = 2, DISPLAYORDER_HARDWARE1 = 3,
                  DISPLAYORDER_GLRENDER = 4;

// Each argument is a layer code or 0; its position (1 to 4) becomes that layer's position, and layers
// not named are not drawn. A code outside 0 to 4 or a layer named twice is error 5, and nothing changes.
void sub__displayorder(int32_t first, int32_t second, int32_t third, int32_t fourth);
// 1: custom GL behind everything (4, 1, 2, 3); 2: custom GL between the hardware layers (1, 2, 4, 3);
// 3: custom GL only (4, 0, 0, 0). Other values do nothing.
void sub__glrender(int32_t type);
