// Numbers as strings: the text itself is tested with the number-text module; here, that each form
// arrives as a temporary string with its errors.
#include "libzv/src/errors/error_handle.h"
#include "libzv/src/storage/cmem.h"
#include "libzv/src/strings/zvs.h"
#include "libzv/src/strings/zvs_str.h"
#include "tests/support/fresh_strings.h"
#include "tests/support/zvs_differential.h"

#include <gtest/gtest.h>

namespace {

using zvs_differential::text_of;

using NumberStrings = FreshStrings;

TEST_F(NumberStrings, EachFormIsATemporaryWithItsText) {
    struct {
        zvs *s;
        const char *text;
    } cases[] = {
        {zvs_str(int32_t(800)), " 800"},
        {zvs_str(int32_t(-5)), "-5"},
        {zvs_str(INT64_MIN), "-9223372036854775808"},
        {zvs_str(UINT64_MAX), " 18446744073709551615"},
        {zvs_str(uint8_t(7)), " 7"},
        {zvs_str(127.50196078431372), " 127.5019607843137"},
        {zvs_str(1e16), " 1D+16"},
        {zvs_str(1e7f), " 1E+07"},
        {zvs_str(0.5L), " .5"},
        {zvs__tostr(int32_t(-5)), "-5"},
        {zvs__tostr(uint16_t(65535)), "65535"},
        {zvs__tostr(1e20, 3, 1), "1D+20"},
        {zvs__tostr(1.5e-30L), "1.5F-30"},
        {zvs__tostr(2.6f, 0, 1), "3"}, // a count of 0 is taken as 1
    };
    for (auto &c : cases) {
        EXPECT_EQ(text_of(c.s), c.text);
        EXPECT_TRUE(c.s->is_temp);
        EXPECT_FALSE(c.s->is_readonly);
    }
    EXPECT_EQ(zvs_add(zvs_str(int32_t(640)), zvs_new_txt(" "))->length, 5); // a printed number: " 640 "
    EXPECT_FALSE(error_pending());
}

TEST_F(NumberStrings, NegativeDigitCountIsAnError) {
    zvs *s = zvs__tostr(1.25, -1, 1);
    EXPECT_EQ(s->length, 0);
    EXPECT_TRUE(s->is_readonly);
    EXPECT_EQ(new_error.load(), 5);
    clear_error();
    EXPECT_EQ(text_of(zvs__tostr(1.25, -1, 0)), "1.25"); // a count not given is not looked at
    EXPECT_FALSE(error_pending());
}

} // namespace
