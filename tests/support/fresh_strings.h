// A test fixture with the string storage as start-up leaves it: fresh heap and lists, the constant
// strings, no pending error. Temporaries a test leaves are released after it.
#pragma once

#include "libzv/src/errors/error_handle.h"
#include "libzv/src/storage/cmem.h"
#include "libzv/src/strings/zvs.h"

#include <gtest/gtest.h>

struct FreshStrings : ::testing::Test {
    uint32_t mark = 0; // the temporary list's end when the test began
    void SetUp() override {
        if (!cmem) cmem_init();
        strings_reset_for_tests();
        strings_init_constants();
        clear_error();
        mark = zvs_tmp_list_nexti;
    }
    void TearDown() override {
        zvs_cleanup_temps(mark, 0);
        clear_error();
    }
};
