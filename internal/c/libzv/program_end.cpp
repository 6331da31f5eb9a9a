// Parking the program thread, the display loop's shutdown, and the final exit.
#include "program_end.h"

#include "runtime_flags.h"
#include "src/error_handle.h"
#include "src/glut-main-thread.h"
#include "src/glut_message.h"
#include "src/logging/logging.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

[[noreturn]] void park_forever() {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}

} // namespace

void end() {
    dont_call_sub_gl.store(1);
    exit_ok.fetch_or(1);
    exit_ok.notify_all();
    wait_until_set(stop_program);
    park_forever();
}

void end_program_now() {
    if (sub_gl_called.load()) error(271); // ending from inside a GL rendering hook
    close_program.store(1);
    end();
}

int32_t stop_program_state() {
    return stop_program.load();
}

void display_loop_shutdown() {
    set_and_notify(stop_program, 1);
    zvevent.store(1);
    // A screen change waiting for this loop's agreement would wait forever now: grant it.
    int32_t requested = 1;
    if (lock_display.compare_exchange_strong(requested, 2)) lock_display.notify_all();

    for (int32_t v = exit_ok.load(); v != 3; v = exit_ok.load()) exit_ok.wait(v);
    // No printer output, open files or network layer to close in this runtime.
    libzv_exit(exit_code.load());
}

void libzv_exit(int code) {
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_LIBZV, "Program exiting with code: %d\n", code);
    if (libzv_is_glut_up()) libzv_glut_exit_program(code);
    libzv_end_process(code);
}

void libzv_end_process(int code) {
    if (libzv_is_window_thread()) exit(code);
    if (libzv_is_glut_up()) libzv_glut_exit_program(code);
    fflush(nullptr);
    _Exit(code);
}
