// The statement-boundary check, error reporting and the error-position queries.
#include "libzv/src/errors/statement_events.h"

#include "libzv/keyboard/key_intake.h"
#include "libzv/platform/platform.h"
#include "libzv/program_end.h"
#include "libzv/runtime_flags.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/src/process/command_line.h"
#include "libzv/src/strings/zvs.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int32_t r = 0;
int32_t error_retry = 0;
int32_t error_err = 0;
int32_t error_goto_line = 0, error_handling = 0;
uint32_t error_line = 0, error_include_line = 0;
const char *error_include_file = nullptr;
int32_t disableEvents = 0;

namespace {

bool is_critical_report(int32_t number) {
    return number >= 300 && number <= 315;
}

// A printf result in a buffer of exactly its size: one pass to measure, one to write. Null when the
// allocation fails.
__attribute__((format(printf, 2, 3))) char *format_exactly(size_t *bytes, const char *format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    char *text = length < 0 ? nullptr : static_cast<char *>(malloc(size_t(length) + 1));
    if (text) {
        vsnprintf(text, size_t(length) + 1, format, again);
        *bytes = size_t(length) + 1;
    }
    va_end(again);
    return text;
}

// A new temporary holding its own copy of text, so the program may change it.
zvs *new_text_copy(const char *text) {
    const size_t length = strlen(text);
    zvs *s = zvs_new(int32_t(length), 1);
    memcpy(s->chars, text, length);
    return s;
}

} // namespace

void evnt(uint32_t line, uint32_t include_line, const char *include_file) {
    if (disableEvents) return;
    zvevent.store(0);
    r = 0;
    // Paused (Pause key): hold here until the key that resumes; once the runtime stops, park for good.
    for (;;) {
        if (stop_program.load(std::memory_order_acquire)) end();
        if (!(suspend_program.load() & 1)) break;
        platform_sleep_ms(10);
    }
    if (error_pending()) {
        error_set_line(line, include_line, include_file);
        fix_error();
        if (error_retry) {
            error_retry = 0;
            r = 1;
        }
        return;
    }
    if (!sub_gl_called.load()) events();
}

void events() {
    // This tool sets no key, timer or joystick traps, so there is never an event to dispatch.
}

void error_set_line(uint32_t line, uint32_t include_line, const char *include_file) {
    error_line = line;
    error_include_line = include_line;
    error_include_file = include_file;
}

const char *file_name_part(const char *path) {
    const char *name = path;
    for (const char *p = path; *p; p++)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

const char *error_program_name() {
    // Kept as the bytes of the program path; a zero byte inside it ends the name there, as in any C text.
    static std::string path;
    static bool made = false;
    if (!made) {
        const uint32_t mark = zvs_tmp_list_nexti;
        const zvs *s = func_command(0, 1);
        path.assign(reinterpret_cast<const char *>(s->chars), size_t(s->length));
        zvs_cleanup_temps(mark, 0);
        made = true;
    }
    return file_name_part(path.c_str());
}

bool make_error_box_text(int32_t number, uint32_t line, uint32_t include_line, const char *include_file,
                         const char *program_name, error_box_text *out) {
    const bool critical = is_critical_report(number);
    const char *file = include_line ? (include_file ? include_file : "") : "main module";
    *out = {};
    out->message =
        format_exactly(&out->message_bytes, "Line: %u (in %s)\n%s%s", include_line ? include_line : line,
                       file, error_message_text(number), critical ? "" : "\nContinue?");
    out->title =
        format_exactly(&out->title_bytes, "%s%u - %s", critical ? "Critical Error #" : "Unhandled Error #",
                       uint32_t(number), program_name ? program_name : "");
    if (out->message && out->title) return true;
    free(out->message);
    free(out->title);
    *out = {};
    return false;
}

void fix_error() {
    const int32_t number = new_error.load();
    // An error handler would take ordinary errors here; this tool sets none (error_goto_line stays 0).
    error_box_text box;
    if (!make_error_box_text(number, error_line, error_include_line, error_include_file, error_program_name(),
                             &box))
        libzv_end_process(0);
    if (is_critical_report(number)) {
        gui_alert(box.message, box.title, "ok");
        libzv_end_process(0);
    }
    const int answer = gui_alert(box.message, box.title, "yesno");
    free(box.message);
    free(box.title);
    if (answer == 1) {
        clear_error();
        return;
    }
    close_program.store(1, std::memory_order_release);
    end();
}

int32_t get_error_err() {
    return error_err;
}

double get_error_erl() {
    return double(error_line);
}

uint32_t func__errorline() {
    return error_line;
}

uint32_t func__inclerrorline() {
    return error_include_line;
}

zvs *func__inclerrorfile() {
    return new_text_copy(error_include_file ? error_include_file : "");
}

zvs *func__errormessage(int32_t number, int32_t passed) {
    return new_text_copy(error_message_text(passed ? number : error_err));
}
