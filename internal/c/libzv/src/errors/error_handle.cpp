// Recording runtime errors, the errors that end the process, and alert boxes.
#include "libzv/src/errors/error_handle.h"

#include "libzv/platform/platform.h"
#include "libzv/program_end.h"
#include "libzv/runtime_flags.h"
#include "libzv/src/logging/logging.h"
#include "libzv/src/threads/window_thread_state.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::atomic<int32_t> new_error{0};

namespace {

struct critical_error {
    const char *text;
    char title[24];
};

// The box of an error that ends the process, or false for an error that is only recorded.
bool critical_error_box(int32_t number, critical_error *box) {
    const char *text = nullptr;
    switch (number) {
    case 11:
        text = "Division by zero";
        break;
    case 256:
        text = "Out of stack space";
        break;
    case 257:
        text = "Out of memory";
        break;
    case 259:
        text = "Cannot find dynamic library file";
        break;
    case 260:
    case 261:
        text = "Sub/Function does not exist in dynamic library";
        break;
    case 270:
        text = "_GL command called outside of SUB _GL's scope";
        break;
    case 271:
        text = "END/SYSTEM called within SUB _GL's scope";
        break;
    default:
        if (number < 502 || number > 518) return false;
        text = "Out of memory";
        break;
    }
    box->text = text;
    if (number == 257)
        strcpy(box->title, "Critical Error #1");
    else if (number >= 502)
        snprintf(box->title, sizeof box->title, "Critical Error #%d", number - 500);
    else
        strcpy(box->title, "Critical Error");
    return true;
}

} // namespace

void error(int32_t number) {
    LIBZV_LOG(LOGLEVEL_ERROR, LOGSCOPE_LIBZV, "Zorvik Error %d reported: %s", number,
              error_message_text(number));
    critical_error box;
    if (critical_error_box(number, &box)) {
        // Waits for the answer on every thread, the window thread too: the operation that failed cannot
        // go on, and the process ends once the box is answered.
        platform_message_box(box.title, box.text, "ok", "error", 1);
        libzv_end_process(0);
    }
    int32_t none = 0;
    if (new_error.compare_exchange_strong(none, number > 0 ? number : 5)) zvevent.store(1);
}

void clear_error() {
    new_error.store(0);
}

int gui_alert(const char *message, const char *title, const char *buttons) {
    // The window thread's event loop goes on while a box is open: an OK box raised there is shown
    // without waiting, its answer being known.
    const bool ok_only = !buttons || strcmp(buttons, "yesno") != 0;
    if (ok_only && libzv_is_window_thread() && libzv_is_glut_up()) {
        platform_message_box_show(title, message, buttons, "error", 1);
        return 1;
    }
    return platform_message_box(title, message, buttons, "error", 1);
}

int gui_alert(const char *format, ...) {
    if (!format) return 0;
    const size_t length = strlen(format);
    if (length > (SIZE_MAX - 255) / 2) return 0;
    const size_t size = 2 * length + 255;
    char *text = static_cast<char *>(malloc(size));
    if (!text) return 0;
    va_list args;
    va_start(args, format);
    const int formatted = vsnprintf(text, size, format, args);
    va_end(args);
    // A failed conversion leaves the buffer's contents undefined: nothing worth showing.
    if (formatted >= 0) gui_alert(text, "Alert", "ok");
    free(text);
    return formatted >= 0 ? 1 : 0;
}
