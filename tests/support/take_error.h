// The pending runtime error number (0 when none), cleared so the test can go on.
#pragma once

#include "libzv/src/errors/error_handle.h"

inline int32_t take_error() {
    const int32_t e = new_error.load();
    clear_error();
    return e;
}
