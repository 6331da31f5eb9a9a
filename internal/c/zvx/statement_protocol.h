// The statement-boundary protocol the report routine runs after each statement.
#pragma once

#include "../libzv/runtime_flags.h"
#include "libzv/src/errors/statement_events.h"

#include <atomic>

// The statement-boundary protocol: the check when something wants the program's attention, and the
// statement once more when the check asks for it.
#define STATEMENT_CHECK(line, again)                                                                         \
    do {                                                                                                     \
        if (zvevent.load(std::memory_order_relaxed)) {                                                       \
            evnt(line, 0, nullptr);                                                                          \
            if (r) goto again;                                                                               \
        }                                                                                                    \
    } while (0)
