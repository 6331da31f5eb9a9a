// The process entry: brings the runtime up step by step, starts the program and timer threads, and
// hands the main thread to the window. Linked into each executable together with its program unit,
// which supplies ZVMAIN and set_dynamic_info.
#include "display_loop.h"
#include "libzv/display/display_frames.h"
#include "libzv/display/gl_presentation.h"
#include "libzv/display/render_state.h"
#include "libzv/display/window_state.h"
#include "libzv/keyboard/key_intake.h"
#include "libzv/platform/platform.h"
#include "libzv/src/process/command_line.h"
#include "libzv/src/process/ticks.h"
#include "libzv/src/storage/cmem.h"
#include "libzv/src/storage/storage_init.h"
#include "libzv/src/strings/zvs.h"
#include "libzv/src/threads/glut-main-thread.h"
#include "libzv/src/threads/threads.h"
#include "libzv/text/fonts.h"
#include "libzv/video/images.h"
#include "runtime_flags.h"
#include "src/logging/logging.h"
#include "startup.h"
#include "timer_thread.h"

void ZVMAIN(void *);

// Never joined: the process ends around them.
libzv_thread *program_thread, *timer_thread;

namespace {

libzv_thread *start_thread(void (*fn)(void *)) {
    libzv_thread *t = libzv_thread_new();
    libzv_thread_start(t, fn, nullptr);
    return t;
}

} // namespace

int main(int argc, char **argv) {
    libzv_mark_window_thread();
    clock_init();
    // Output goes to the console the program was started from, where the system does not do that itself.
    platform_attach_console();
    libzv_log_init();
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_LIBZV, "Program starting.");
    reset_render_state();
    display_frames_reset();
    set_dynamic_info();
    // The program unit may let the user resize the window, or ask for automatic scaling.
    if (ScreenResize) resize_snapback.store(0);
    if (ScreenResizeScale) resize_auto.store(ScreenResizeScale);
    startup_create_handle_lists();
    if (screen_hide_startup) screen_hide.store(1);
    startup_set_key_traps();
    timers_init();
    fonts_init();
    images_init();
    cmem_init();
    variable_storage_init();
    strings_init();
    strings_init_constants();
    FS_SaveStartDirectory();
    startup_change_to_executable_folder();
    command_initialize(argc, argv);
    // The program's first slow step overlaps the window's start from here on.
    if (program_early_start) program_early_start();
    // Locks already on and modifiers already down become held keys, as if pressed now.
    keyboard_startup_state();
    cmem_init_bios_keyboard_buffer();
    startup_create_screen();
    startup_register_devices();
    libzv_glut_presetup(argc, argv);
    // From here on, screen changes hand-shake with the display loop; no other runtime thread runs yet.
    lock_display_required.store(1);
    program_thread = start_thread(ZVMAIN);
    timer_thread = start_thread(TIMERTHREAD);
    libzv_start_main_thread(argc, argv);
}
