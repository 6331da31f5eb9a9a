// Storage of the flags the runtime's threads share.
#include "runtime_flags.h"

std::atomic<int32_t> lock_display_required{0};
std::atomic<int32_t> lock_display{0};
std::atomic<int32_t> autodisplay{1};
std::atomic<int64_t> frame{0};
std::atomic<int32_t> vertical_retrace_happened{0};
std::atomic<int32_t> vertical_retrace_in_progress{0};
std::atomic<uint8_t> close_program{0};
std::atomic<int32_t> exit_value{0};
std::atomic<int32_t> exit_blocked{0};
std::atomic<uint8_t> stop_program{0};
std::atomic<int32_t> exit_ok{0};
std::atomic<int32_t> exit_code{0};
std::atomic<int32_t> zvevent{0};
std::atomic<uint64_t> program_quiet_spell{0};
std::atomic<int32_t> dont_call_sub_gl{0};
std::atomic<int32_t> sub_gl_called{0};

std::mutex &flags_mutex() {
    // Initialisation of a function-local static is thread-safe, so first callers racing from
    // several threads still share one mutex.
    static auto *m = new std::mutex;
    return *m;
}

std::condition_variable &flags_changed() {
    static auto *cv = new std::condition_variable;
    return *cv;
}
