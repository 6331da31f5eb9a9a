// The statement-boundary check that generated routines call after a statement when zvevent is set: it
// parks the program thread once the runtime stops, holds it while the program is paused, and reports a
// pending runtime error in a yes/no box. Also the error-position queries and the SIGFPE handler.
// Program thread only, except where a declaration says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

struct zvs;

// Set by evnt to 1 when the statement just finished must run again; 0 otherwise.
extern int32_t r;
// An error handler asks for its statement to be repeated (no handler exists in this tool).
extern int32_t error_retry;
// The number of the last error handed to an error handler.
extern int32_t error_err;
// Whether an error handler is set, and whether it is running (both 0 in this tool).
extern int32_t error_goto_line, error_handling;
// The position of the last reported error: statement line, include-file line, include-file name (null
// when none; the name is the routine's own literal and is not copied).
extern uint32_t error_line, error_include_line;
extern const char *error_include_file;
// While nonzero, evnt returns at once.
extern int32_t disableEvents;

// The statement-boundary check; the program routine passes its line number, 0 and null. Never returns
// once the runtime is stopping. Answering No to an error box does not return either.
void evnt(uint32_t line, uint32_t include_line, const char *include_file);
// Reports the pending error in a box: Yes clears it, No ends the program, a critical error (300 to 315)
// ends the process with code 0.
void fix_error();
// Dispatches trapped events.
void events();
void error_set_line(uint32_t line, uint32_t include_line, const char *include_file);

int32_t get_error_err();
double get_error_erl();
uint32_t func__errorline();
uint32_t func__inclerrorline();
// A new temporary with the include file's name, "" when there is none.
zvs *func__inclerrorfile();
// A new temporary with the message of error number, or of error_err when passed is 0.
zvs *func__errormessage(int32_t number, int32_t passed);

// The texts of an error box, each allocated (malloc) to exactly its length plus the terminating zero;
// the sizes are those allocations. The caller frees both.
struct error_box_text {
    char *message;
    char *title;
    size_t message_bytes;
    size_t title_bytes;
};
// Builds the box for error number at the given position; false (nothing to free) when an allocation
// failed.
bool make_error_box_text(int32_t number, uint32_t line, uint32_t include_line, const char *include_file,
                         const char *program_name, error_box_text *out);
// The program's file name as error boxes title it: the program path as started, after its last '/' or
// '\'. Made on first use and kept.
const char *error_program_name();
// The part of path after its last '/' or '\' (path itself when it has neither).
const char *file_name_part(const char *path);

// Integer division by zero shows "Division by zero" and ends the process with code 0 (through a reporter
// thread, as the trap's own context may not show boxes). The faulting thread never returns into the
// faulting instruction: it is held until the process ends. Installs the trap and starts the reporter
// thread (once); the program routine calls it before its first statement. Any thread: the trap is the
// process's.
void division_by_zero_install();
