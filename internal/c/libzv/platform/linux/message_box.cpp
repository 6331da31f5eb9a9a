// Message boxes through SDL2's X11 message box, which needs no SDL_Init and runs in a child process of
// its own, so the caller's thread blocks while the window thread goes on.
#include "../platform.h"

#include <SDL2/SDL.h>
#include <cstdio>
#include <cstring>

int platform_message_box(const char *title, const char *message, const char *buttons, const char *icon,
                         int default_button) {
    title = title ? title : "";
    message = message ? message : "";
    bool yesno = buttons && strcmp(buttons, "yesno") == 0;
    int answer_default = yesno ? (default_button ? 1 : 0) : 1;

    Uint32 flags = SDL_MESSAGEBOX_ERROR;
    if (icon && strcmp(icon, "warning") == 0) flags = SDL_MESSAGEBOX_WARNING;
    if (icon && strcmp(icon, "info") == 0) flags = SDL_MESSAGEBOX_INFORMATION;

    const Uint32 on_return = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    const Uint32 on_escape = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    SDL_MessageBoxButtonData yes_no[] = {
        {default_button ? on_escape : on_return, 0, "No"},
        {default_button ? on_return : on_escape, 1, "Yes"},
    };
    SDL_MessageBoxButtonData ok[] = {{on_return | on_escape, 1, "OK"}};
    SDL_MessageBoxData box{};
    box.flags = flags;
    box.title = title;
    box.message = message;
    box.buttons = yesno ? yes_no : ok;
    box.numbuttons = yesno ? 2 : 1;

    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        fprintf(stderr, "%s: %s\n", title, message);
        fflush(stderr);
        return answer_default;
    }
    return pressed == 1 ? 1 : 0;
}
