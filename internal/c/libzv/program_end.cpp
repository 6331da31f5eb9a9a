// Parking the program thread, the display loop's shutdown, and the final exit.
#include "program_end.h"

#include "keyboard/key_wait.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/src/strings/zvs.h"
#include "libzv/src/threads/glut_message.h"
#include "libzv/src/threads/window_thread_state.h"
#include "platform/platform.h"
#include "runtime_flags.h"
#include "src/logging/logging.h"
#include "text/print.h"
#include "video/images.h"

#include <atomic>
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
    flags_notify_all();
    wait_until_set(stop_program);
    park_forever();
}

void end_program_now() {
    if (sub_gl_called.load()) error(271); // ending from inside a GL rendering hook
    close_program.store(1);
    end();
}

namespace {

// The prompt on the last text row of the visible page, restricted to that row.
void show_end_prompt() {
    sub__dest(func__display());
    const int32_t row = text_rows(write_page);
    zvg_sub_view_print(row, row, 3);
    zvs_print(nothingstring, 1);
    const uint32_t mark = zvs_tmp_list_nexti;
    zvs_print(zvs_new_txt("Press any key to continue"), 0);
    zvs_cleanup_temps(mark, 0);
}

// True when the BIOS buffer gave a key.
bool key_read() {
    const uint32_t mark = zvs_tmp_list_nexti;
    const bool got = zvs_inkey()->length != 0;
    zvs_cleanup_temps(mark, 0);
    return got;
}

} // namespace

void sub_end() {
    if (sub_gl_called.load()) error(271); // ending from inside a GL rendering hook
    dont_call_sub_gl.store(1);
    // No files are ever open in this runtime, so there are none to close.
    exit_blocked.store(0, std::memory_order_release);
    if (!screen_hide.load()) {
        show_end_prompt();
        // Keys typed before the prompt do not answer it.
        while (key_read()) platform_sleep_ms(0);
        autodisplay.store(1);
        do {
            platform_sleep_ms(100);
            if (stop_program.load(std::memory_order_acquire)) end();
        } while (!key_read());
    }
    // Without a shown screen the prompt would go to the console; this runtime has no console.
    close_program.store(1, std::memory_order_release);
    end();
}

int32_t func__exit() {
    exit_blocked.store(1, std::memory_order_release);
    return exit_value.exchange(0);
}

int32_t stop_program_state() {
    return stop_program.load();
}

void display_loop_shutdown() {
    set_and_notify(stop_program, 1);
    zvevent.store(1);
    // A screen change waiting for this loop's agreement would wait forever now: grant it.
    int32_t requested = 1;
    if (lock_display.compare_exchange_strong(requested, 2)) flags_notify_all();

    flags_wait_until([] { return exit_ok.load() == 3; });
    // No printer output, open files or network layer to close in this runtime.
    libzv_exit(exit_code.load());
}

void libzv_exit(int code) {
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_LIBZV, "Program exiting with code: %d\n", code);
    libzv_end_process(code);
}

namespace {
std::atomic<bool> window_thread_gone{false}; // set once by the division reporter; read by any thread
} // namespace

void libzv_window_thread_held() {
    window_thread_gone.store(true);
}

void libzv_end_process(int code) {
    if (libzv_is_window_thread()) exit(code);
    if (libzv_is_glut_up() && !window_thread_gone.load()) libzv_glut_exit_program(code);
    fflush(nullptr);
    _Exit(code);
}
