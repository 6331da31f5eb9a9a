// Puts the shared runtime flags back to their start-up values between tests.
#pragma once

#include "libzv/runtime_flags.h"

inline void reset_runtime_flags() {
    lock_display_required = 0;
    lock_display = 0;
    autodisplay = 1;
    close_program = 0;
    stop_program = 0;
    exit_ok = 0;
    zvevent = 0;
    program_quiet_end();
}
