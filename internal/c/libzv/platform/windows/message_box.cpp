// Message boxes are the system's own. The box runs its own message loop on the calling thread, so only
// that thread waits while the window thread goes on.
#include "../platform.h"
#include "message_box_text.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <windows.h>

int platform_message_box(const char *title, const char *message, const char *buttons, const char *icon,
                         int default_button) {
    title = title ? title : "";
    message = message ? message : "";
    bool yesno = buttons && strcmp(buttons, "yesno") == 0;
    int answer_default = yesno ? (default_button ? 1 : 0) : 1;
    std::wstring wide_title = message_box_wide(title), wide_message = message_box_wide(message);
    // In front of the program's window, which belongs to another thread and is no owner of the box.
    UINT style = message_box_style(buttons, icon, default_button) | MB_SETFOREGROUND;
    int pressed = MessageBoxW(nullptr, wide_message.c_str(), wide_title.c_str(), style);
    if (pressed <= 0) {
        // No box could be shown (no desktop; Wine without a display answers -1): say it on standard
        // error instead.
        fprintf(stderr, "%s: %s\n", title, message);
        fflush(stderr);
        return answer_default;
    }
    return pressed == IDOK || pressed == IDYES ? 1 : 0;
}

void platform_message_box_show(const char *title, const char *message, const char *buttons, const char *icon,
                               int default_button) {
    // The box's own message loop runs on a thread of its own, which ends with the answer.
    std::string kept_title = title ? title : "", kept_message = message ? message : "";
    std::string kept_buttons = buttons ? buttons : "", kept_icon = icon ? icon : "";
    std::thread([=] {
        platform_message_box(kept_title.c_str(), kept_message.c_str(), kept_buttons.c_str(),
                             kept_icon.c_str(), default_button);
    }).detach();
}
