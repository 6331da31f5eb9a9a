#include "display_order.h"

std::atomic<int32_t> displayorder_screen{1};
std::atomic<int32_t> displayorder_hardware{2};
std::atomic<int32_t> displayorder_hardware1{3};
std::atomic<int32_t> displayorder_glrender{4};
