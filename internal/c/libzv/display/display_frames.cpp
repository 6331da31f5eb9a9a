// The display frame exchange.
#include "display_frames.h"

display_frame_record display_frame[3];
std::atomic<int64_t> display_frame_order_next{1};
std::atomic<int64_t> last_hardware_display_frame_order{0};
