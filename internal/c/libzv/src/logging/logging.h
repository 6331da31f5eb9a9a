// The diagnostic log: off unless ZORVIK_LOG_HANDLERS names a handler; entries carry a level and a
// scope and go to standard error and/or a file. ERROR entries carry a stack trace. Any thread may log.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct zvs;

enum loglevel : int32_t { LOGLEVEL_TRACE = 0, LOGLEVEL_INFO = 1, LOGLEVEL_WARN = 2, LOGLEVEL_ERROR = 3 };

enum logscope : int32_t {
    LOGSCOPE_RUNTIME = 0, // "runtime"
    LOGSCOPE_ZORVIK = 1,  // "Zorvik": the program's own log statements
    LOGSCOPE_LIBZV = 2,   // "libzv": the runtime library
    LOGSCOPE_AUDIO = 3,   // "libzv-audio"
    LOGSCOPE_IMAGE = 4,   // "libzv-image"
};

// "TRACE", "INFO", "WARN", "ERROR"; "UNKNOWN" for anything else.
const char *logLevelName(int32_t level);
// "runtime", "Zorvik", "libzv", "libzv-audio", "libzv-image"; "" for anything else.
const char *logScopeName(int32_t scope);

// One emitted message, as handed to every handler.
struct log_entry {
    loglevel level;
    logscope scope;
    double time;       // seconds since start-up
    char message[200]; // at most 199 characters; longer text is cut
    const char *function;
    const char *file; // the call site's source path; may be empty
    int32_t line;
    std::string stacktrace; // empty unless ERROR
};

// A destination for log entries. Handlers are called one at a time, under the log mutex.
class log_handler {
  public:
    virtual ~log_handler() = default;
    virtual void write(log_entry *entry) = 0;
};

// Writes entries as lines to a C stream, flushing after each; a null stream writes nothing.
class fp_log_writer : public log_handler {
  public:
    void write(log_entry *entry) override;

  protected:
    explicit fp_log_writer(FILE *stream) : stream(stream) {}
    FILE *stream;
};

class console_log_handler : public fp_log_writer {
  public:
    console_log_handler();
};

// Appends to the file named by ZORVIK_LOG_FILE_PATH; says so on standard error when it cannot.
class file_log_handler : public fp_log_writer {
  public:
    file_log_handler();
    ~file_log_handler() override;
};

// Reads the four ZORVIK_LOG_* variables. Start-up calls it once, before any other thread runs.
void libzv_log_init();

// Whether an entry of this level and scope would be written. Cheap: callers test it before formatting.
bool libzv_log_enabled(int32_t level, int32_t scope);

// Logs from runtime code; ERROR entries carry the whole stack trace.
void libzv_log(loglevel level, logscope scope, const char *file, const char *function, int line,
               const char *format, ...) __attribute__((format(printf, 6, 7)));
// Logs from the program's own statements; ERROR traces show only the program's frames.
void libzv_log_zorvik(loglevel level, logscope scope, const char *file, const char *function, int line,
                      const char *format, ...) __attribute__((format(printf, 6, 7)));

// Logs a string of the program's (its bytes as they are) from the program's own statements.
void libzv_log_zvs(loglevel level, logscope scope, const char *file, const char *function, int line,
                   const zvs *text);

// The minimum level + 1 while logging is on, else 5.
int32_t func__logminlevel();

// The stack trace of the calling thread, one "#n [0xADDRESS] in name" line per frame, logging frames left
// out. With program_frames_only, only the program's routines, from the innermost down to the first run.
std::string libzv_log_get_stacktrace(bool program_frames_only);
// A name for a code address: the function spanning it, or else its module's file name, or "".
std::string libzv_log_resolve_symbol(uintptr_t address);
// The friendly name of a program routine ("ZVMAIN(" → "Main Zorvik code", "SUB_X"/"FUNC_X" →
// "X (Zorvik)"); "" when the name is not a program routine.
std::string libzv_log_resolve_zorvik_symbol(const char *name);

// An entry kept by a capture instead of written: the entry and the text its function name points to.
struct captured_log_entry {
    log_entry entry;
    std::string function;
};
// Entries this thread logs from now on (those that pass the filter) go into `into`, in order, instead of
// to the handlers, until libzv_log_capture_end. Work done ahead of time on another thread keeps its lines
// so that they can be written where that work would have been done.
void libzv_log_capture_begin(std::vector<captured_log_entry> *into);
void libzv_log_capture_end();
// Writes captured entries to the handlers in their order, timed now.
void libzv_log_replay(const std::vector<captured_log_entry> &entries);

// Configuration for tests: forget handlers and settings, as before libzv_log_init.
void libzv_log_reset_for_tests();

// The one way runtime code logs: it supplies the call site and formats nothing for filtered entries.
#define LIBZV_LOG(level, scope, ...)                                                                         \
    do {                                                                                                     \
        if (libzv_log_enabled(level, scope))                                                                 \
            libzv_log(level, scope, __FILE__, __func__, __LINE__, __VA_ARGS__);                              \
    } while (0)
