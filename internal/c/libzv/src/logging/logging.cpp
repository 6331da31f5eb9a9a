// Log configuration, filtering, entries and the stream handlers.
#include "logging.h"

#include "libzv/src/process/ticks.h"
#include "libzv/src/strings/zvs.h"
#include "libzv/src/threads/threads.h"

#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <vector>

namespace {

// Configuration: written once by start-up before any other thread exists, read-only afterwards.
bool enabled = false;
int32_t min_level = LOGLEVEL_INFO;
// Indexed by logscope. These defaults hold only while ZORVIK_LOG_SCOPES is unset, and
// libzv_log_reset_for_tests has to restore the same pattern.
bool scope_on[5] = {true, true, false, false, false};
std::vector<log_handler *> *handlers = new std::vector<log_handler *>; // never freed: logging may run
// Null until libzv_log_init runs. libzv_vlog locks it only when enabled is true, and start-up
// creates it before configure_handlers can set that.
libzv_mutex *log_mutex = nullptr;                                      // until the process ends

// The calling thread's capture, null when its entries go to the handlers.
thread_local std::vector<captured_log_entry> *capture = nullptr;

void write_to_handlers(log_entry *entry) {
    libzv_mutex_lock(log_mutex);
    for (log_handler *h : *handlers) h->write(entry);
    libzv_mutex_unlock(log_mutex);
}

constexpr const char *level_names[] = {"TRACE", "INFO", "WARN", "ERROR"};
constexpr const char *scope_names[] = {"runtime", "Zorvik", "libzv", "libzv-audio", "libzv-image"};

std::vector<std::string> split_at_commas(const std::string &text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        // Without a further comma the count is huge and substr clips it to the end of the text.
        // Empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty
        // piece.
        pieces.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) return pieces;
        start = comma + 1;
    }
}

std::string with_case(std::string text, int (*convert)(int)) {
    // The cast matters because tolower and toupper are undefined for negative values, which a
    // plain char can hold for bytes above 127.
    for (char &c : text) c = char(convert(static_cast<unsigned char>(c)));
    return text;
}

// Names that match nothing are ignored, and spaces are not trimmed. A name given twice adds two
// handlers, so each entry is then written twice.
void configure_handlers(const char *value) {
    for (const std::string &piece : split_at_commas(value)) {
        std::string name = with_case(piece, tolower);
        if (name == "console") handlers->push_back(new console_log_handler);
        if (name == "file") handlers->push_back(new file_log_handler);
    }
    enabled = !handlers->empty();
}

void configure_scopes(const char *value) {
    // A given list replaces the defaults instead of adding to them: "libzv" alone leaves runtime
    // and libzv on and turns Zorvik off. Runtime stays on, which also lets the warnings about
    // unknown values through.
    for (int s = 0; s < 5; s++) scope_on[s] = s == LOGSCOPE_RUNTIME;
    for (const std::string &piece : split_at_commas(value)) {
        std::string name = with_case(piece, tolower);
        if (name == "all") {
            for (bool &on : scope_on) on = true;
        } else if (name == "zorvik") {
            scope_on[LOGSCOPE_ZORVIK] = true;
        } else if (name == "libzv") {
            scope_on[LOGSCOPE_LIBZV] = true;
        } else if (name == "libzv-audio") {
            scope_on[LOGSCOPE_AUDIO] = true;
        } else if (name == "libzv-image") {
            scope_on[LOGSCOPE_IMAGE] = true;
        } else {
            LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_RUNTIME, "%s", piece.c_str());
        }
    }
}

void configure_level(const char *value) {
    std::string name = with_case(value, toupper);
    if (name == "TRACE") {
        min_level = LOGLEVEL_TRACE;
    } else if (name == "INFO" || name == "INFORMATION") {
        min_level = LOGLEVEL_INFO;
    } else if (name == "WARN" || name == "WARNING") {
        min_level = LOGLEVEL_WARN;
    } else if (name == "ERROR") {
        min_level = LOGLEVEL_ERROR;
    } else {
        // An unknown value leaves min_level as it was. At start-up that is INFO, so this warning
        // passes the filter.
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_RUNTIME, "%s", value);
    }
}

} // namespace

// Formats and hands an entry to every handler. Its name starts with "libzv_vlog" so that stack traces
// leave it out.
void libzv_vlog(loglevel level, logscope scope, const char *file, const char *function, int line,
                bool program_frames_only, const char *format, va_list args) {
    if (!libzv_log_enabled(level, scope)) return;
    log_entry entry;
    entry.level = level;
    entry.scope = scope;
    entry.time = double(GetTicks()) / 1000.0;
    entry.file = file ? file : "";
    std::string friendly = libzv_log_resolve_zorvik_symbol(function);
    entry.function = !friendly.empty() ? friendly.c_str() : function ? function : "";
    entry.line = line;
    if (level == LOGLEVEL_ERROR) entry.stacktrace = libzv_log_get_stacktrace(program_frames_only);
    vsnprintf(entry.message, sizeof entry.message, format, args);
    if (capture) {
        capture->push_back({entry, entry.function});
        return;
    }
    write_to_handlers(&entry);
}

void libzv_log_capture_begin(std::vector<captured_log_entry> *into) {
    capture = into;
}

void libzv_log_capture_end() {
    capture = nullptr;
}

void libzv_log_replay(const std::vector<captured_log_entry> &entries) {
    for (const captured_log_entry &c : entries) {
        log_entry entry = c.entry;
        entry.function = c.function.c_str();
        entry.time = double(GetTicks()) / 1000.0;
        write_to_handlers(&entry);
    }
}

const char *logLevelName(int32_t level) {
    return level >= 0 && level <= 3 ? level_names[level] : "UNKNOWN";
}

const char *logScopeName(int32_t scope) {
    return scope >= 0 && scope <= 4 ? scope_names[scope] : "";
}

void fp_log_writer::write(log_entry *e) {
    if (!stream) return;
    if (e->file[0])
        fprintf(stream, "[%0.5lf] %s %s %s: %s: %d: %s\n", e->time, logLevelName(e->level),
                logScopeName(e->scope), e->file, e->function, e->line, e->message);
    else
        fprintf(stream, "[%0.5lf] %s %s %s: %d: %s\n", e->time, logLevelName(e->level),
                logScopeName(e->scope), e->function, e->line, e->message);
    // Written with fputs because function names could contain a percent sign, which a format
    // string would interpret.
    if (!e->stacktrace.empty()) fputs(e->stacktrace.c_str(), stream);
    fflush(stream);
}

console_log_handler::console_log_handler() : fp_log_writer(stderr) {}

file_log_handler::file_log_handler() : fp_log_writer(nullptr) {
    const char *path = getenv("ZORVIK_LOG_FILE_PATH");
    // Append mode keeps the entries of earlier runs. If opening fails, the handler stays
    // registered with a null stream, so logging still counts as enabled but this handler writes
    // nothing.
    if (path) stream = fopen(path, "a");
    if (!stream)
        fprintf(stderr, "Unable to open file '%s' for logging!",
                path ? path : "(ZORVIK_LOG_FILE_PATH not set)");
}

file_log_handler::~file_log_handler() {
    if (stream) fclose(stream);
}

void libzv_log_init() {
    if (!log_mutex) log_mutex = libzv_mutex_new();
    const char *handler_list = getenv("ZORVIK_LOG_HANDLERS");
    if (!handler_list) return;
    // Handlers come first so that warnings from the scope and level settings have somewhere to go.
    configure_handlers(handler_list);
    if (const char *scopes = getenv("ZORVIK_LOG_SCOPES")) configure_scopes(scopes);
    if (const char *level = getenv("ZORVIK_LOG_LEVEL")) configure_level(level);
}

bool libzv_log_enabled(int32_t level, int32_t scope) {
    if (!enabled) return false;
    // Errors bypass both the scope and level filters. With the defaults, an INFO entry from libzv
    // is dropped but an ERROR from it is written.
    if (level == LOGLEVEL_ERROR) return true;
    return scope >= 0 && scope <= 4 && scope_on[scope] && level >= min_level;
}

void libzv_log(loglevel level, logscope scope, const char *file, const char *function, int line,
               const char *format, ...) {
    va_list args;
    va_start(args, format);
    libzv_vlog(level, scope, file, function, line, false, format, args);
    va_end(args);
}

void libzv_log_zorvik(loglevel level, logscope scope, const char *file, const char *function, int line,
                      const char *format, ...) {
    va_list args;
    va_start(args, format);
    libzv_vlog(level, scope, file, function, line, true, format, args);
    va_end(args);
}

void libzv_log_zvs(loglevel level, logscope scope, const char *file, const char *function, int line,
                   const zvs *text) {
    if (!libzv_log_enabled(level, scope)) return;
    // Passing the text as an argument keeps its percent signs literal, and the precision bounds
    // the read, so no terminator is needed. A zero byte inside the text ends the message early.
    libzv_log_zorvik(level, scope, file, function, line, "%.*s", int(text->length),
                     reinterpret_cast<const char *>(text->chars));
}

int32_t func__logminlevel() {
    // Levels 0 to 3 become 1 to 4, so 5 lies above every real level and means nothing is logged.
    return enabled ? min_level + 1 : 5;
}

void libzv_log_reset_for_tests() {
    // Deleting through the virtual destructor closes any log file. The mutex is kept, and the next
    // libzv_log_init reuses it.
    for (log_handler *h : *handlers) delete h;
    handlers->clear();
    enabled = false;
    min_level = LOGLEVEL_INFO;
    for (int s = 0; s < 5; s++) scope_on[s] = s <= LOGSCOPE_ZORVIK;
}
