// The text and the style bits of a message box.
#include "message_box_text.h"

#include <cstring>
#include <windows.h>

namespace {

std::wstring wide_in(UINT code_page, DWORD flags, const char *text) {
    // Length -1 makes the count include the terminating zero: "abc" gives n = 4, and 3 characters
    // remain after the resize.
    int n = MultiByteToWideChar(code_page, flags, text, -1, nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(size_t(n), L'\0');
    if (MultiByteToWideChar(code_page, flags, text, -1, out.data(), n) != n) return {};
    out.resize(size_t(n - 1)); // the terminating zero
    return out;
}

} // namespace

std::wstring message_box_wide(const char *text) {
    if (!text || !*text) return {};
    // The flag makes malformed UTF-8 fail instead of being replaced, and only that failure lets
    // the fallback below run.
    std::wstring out = wide_in(CP_UTF8, MB_ERR_INVALID_CHARS, text);
    // The text is not empty here, so an empty result can only mean a failed conversion.
    if (out.empty()) out = wide_in(CP_ACP, 0, text);
    return out;
}

unsigned message_box_style(const char *buttons, const char *icon, int default_button) {
    bool yesno = buttons && strcmp(buttons, "yesno") == 0;
    unsigned style = yesno ? MB_YESNO : MB_OK;
    // A null icon falls through to the error icon.
    if (icon && strcmp(icon, "warning") == 0)
        style |= MB_ICONWARNING;
    else if (icon && strcmp(icon, "info") == 0)
        style |= MB_ICONINFORMATION;
    else
        style |= MB_ICONERROR;
    if (yesno && default_button == 0) style |= MB_DEFBUTTON2;
    return style;
}
