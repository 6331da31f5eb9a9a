// Interim stand-in for the runtime's statement-boundary check until libzv/src/statement_events.h is in
// the tree (the routine then takes that one): the check clears the event flag and parks the program
// thread once the runtime is stopping. It reports no errors. Delete this file once that header lands.
#pragma once

#include "../libzv/program_end.h"
#include "../libzv/runtime_flags.h"

#include <cstdint>

namespace {

int32_t r = 0;

void evnt(uint32_t, uint32_t, const char *) {
    zvevent.store(0);
    r = 0;
    if (stop_program.load()) end();
}

} // namespace
