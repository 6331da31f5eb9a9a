// A program unit for the statement-event window tests. Its routine does what ZV_PROBE asks, calling the
// statement-boundary check as a generated routine does, and reports on standard output:
//   error    raises error 258 in the statement of line 53 and runs that line's check; after the box was
//            answered Yes, the next statement reports "continued=1" and the pending error, then ends
//   divide   an integer division by zero (volatile operands)
//   end      ends with END: its prompt and key wait ("ending=1" first)
//   compute  runs statements forever, reporting every 10th pass ("pass=N"); only a close request ends it
//   exit     calls _EXIT ("blocked=1"), then polls it at each statement until a close request comes,
//            reports it ("exit_value=N") and ends
//   wait     reports its thread ("program_thread=TID"), then runs statements until the runtime stops
//   numbers  shows an OK box titled "Numbers" and, once it is answered, prints the runtime's text of
//            1.5 and of 1234.5 ("number= 1.5 1234.5")
#include "libzv/program_end.h"
#include "libzv/runtime_flags.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/src/errors/statement_events.h"
#include "tests/window/probe_support.h"

#include "libzv/src/strings/zvs.h"
#include "libzv/src/strings/zvs_str.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#ifdef __linux__
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// The check a generated routine runs after each statement.
void statement_done(uint32_t line) {
    if (zvevent.load()) evnt(line, 0, nullptr);
}

// Without the undefined-behaviour sanitizer's check, which would end the process before the processor
// traps the division.
__attribute__((noinline, no_sanitize_undefined)) int divide(int a, int b) {
    volatile int dividend = a, divisor = b;
    volatile int quotient = dividend / divisor;
    return quotient;
}

} // namespace

void set_dynamic_info() {}

void ZVMAIN(void *) {
    division_by_zero_install();
    const std::string s = probe_scenario();
    statement_done(1);
    if (s == "error") {
        error(258);
        statement_done(53);
        probe_report("continued", 1);
        probe_report("pending", new_error.load());
        statement_done(54);
    } else if (s == "divide") {
        probe_report("quotient", divide(1, 0));
    } else if (s == "end") {
        probe_report("ending", 1);
        sub_end();
    } else if (s == "compute") {
        for (int64_t pass = 1;; pass++) {
            if (pass % 10 == 0) probe_report("pass", pass);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            statement_done(70);
        }
    } else if (s == "wait") {
#ifdef __linux__
        probe_report("program_thread", long(syscall(SYS_gettid)));
#endif
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            statement_done(80);
        }
    } else if (s == "numbers") {
        gui_alert("Numbers follow.", "Numbers", "ok");
        const uint32_t mark = zvs_tmp_list_nexti;
        const zvs *a = zvs_str(1.5), *b = zvs_str(1234.5);
        printf("number=%.*s%.*s\n", int(a->length), reinterpret_cast<const char *>(a->chars), int(b->length),
               reinterpret_cast<const char *>(b->chars));
        fflush(stdout);
        zvs_cleanup_temps(mark, 0);
    } else if (s == "exit") {
        probe_report("blocked", func__exit() == 0);
        for (uint32_t line = 2;; line++) {
            const int32_t requests = func__exit();
            statement_done(line);
            if (requests) {
                probe_report("exit_value", requests);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    end_program_now();
}
