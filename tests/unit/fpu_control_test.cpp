#include "libzv/src/process/fpu_control.h"
#include "libzv/src/strings/number_text.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

#if defined(__x86_64__) || defined(__i386__)
TEST(FpuControl, ProgramWordGivesExtendedPrecisionAndNearestRounding) {
    std::thread([] {
        uint16_t double_precision = 0x027F; // what another runtime might have left behind
        asm volatile("fldcw %0" : : "m"(double_precision));
        // volatile makes both divisions happen at run time, under the control word then loaded.
        volatile long double one = 1, three = 3;
        long double third_53 = one / three; // a 53-bit mantissa
        fpu_set_program_control_word();
        EXPECT_EQ(fpu_control_word(), 0x037F);
        long double third_64 = one / three;
        EXPECT_NE(third_64, third_53);
        EXPECT_EQ(third_53, static_cast<long double>(1.0 / 3.0));
        EXPECT_EQ(round_to_int64(2.5L), 2);
        EXPECT_EQ(round_to_int64(3.5L), 4);
    }).join();
}
#endif

} // namespace
