// How image handles are numbered: software images are -2 and below (the table index negated), hardware
// images a range of their own below those. The image table and the hardware images both read it.
#pragma once

#include <cstdint>

// Handles from HARDWARE_IMG_HANDLE_OFFSET up to SOFTWARE_IMG_HANDLE_MIN - 1 name hardware images.
constexpr int32_t HARDWARE_IMG_HANDLE_OFFSET = -16777216;
constexpr int32_t SOFTWARE_IMG_HANDLE_MIN = -8388608;
inline bool is_hardware_img_handle(int32_t handle) {
    return handle >= HARDWARE_IMG_HANDLE_OFFSET && handle < SOFTWARE_IMG_HANDLE_MIN;
}
