// The end of the program and of the process: the program thread parks, the display loop stops the
// other threads, and the window thread calls exit.
#pragma once

#include <cstdint>

// Program thread: marks it parked and never returns. The display loop's shutdown ends the process
// around it.
[[noreturn]] void end();
// The program routine's immediate end: asks the display loop to shut down, then parks.
[[noreturn]] void end_program_now();
// The END operation: shows "Press any key to continue" on the screen's last text row, waits for a key,
// then ends as the immediate end does. Program thread; never returns.
[[noreturn]] void sub_end();
// 1 once the runtime is stopping.
int32_t stop_program_state();
// From now on close requests (Alt+F4, Break) are only recorded, not acted on. Returns the requests
// recorded so far (bit 0 Alt+F4, bit 1 Break) and clears them. Program thread.
int32_t func__exit();

// Display-loop thread: stops the program and timer threads, waits until both have acknowledged, and
// ends the process with exit_code. Never returns.
[[noreturn]] void display_loop_shutdown();
// Ends the process with code, through the window thread when the window is up; logged.
[[noreturn]] void libzv_exit(int code);

// The one way the process ends. freeglut's exit handlers must run on the window thread, so: on the
// window thread, exit(code); on any other thread, the window thread is asked to exit while the window
// is up (and can still run), and otherwise the C streams are flushed and the process leaves with
// _exit(code).
[[noreturn]] void libzv_end_process(int code);
// The window thread will never run again (the division trap holds it): from now on the process ends
// without it.
void libzv_window_thread_held();
