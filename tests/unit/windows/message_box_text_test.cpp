// The message box's text in UTF-16 and its style bits.
#include "libzv/platform/windows/message_box_text.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

TEST(MessageBoxText, Utf8BecomesUtf16) {
    struct {
        const char *utf8;
        std::wstring wide;
    } cases[] = {
        {"Unhandled Error #258 - avgcolor.exe", L"Unhandled Error #258 - avgcolor.exe"},
        {"Line: 53 (in main module)\nInvalid handle\nContinue?",
         L"Line: 53 (in main module)\nInvalid handle\nContinue?"},
        {"caf\xC3\xA9 \xE2\x82\xAC", L"caf\u00E9 \u20AC"},
        {"\xF0\x9F\x8E\xA8", L"\xD83C\xDFA8"}, // outside the basic plane: a surrogate pair
        {"", L""},
    };
    for (auto &c : cases) EXPECT_EQ(message_box_wide(c.utf8), c.wide) << c.utf8;
    EXPECT_EQ(message_box_wide(nullptr), L"");
}

TEST(MessageBoxText, TextThatIsNotUtf8IsReadInTheAnsiCodePage) {
    // A file name as the system hands it over in the ANSI code page: a lone high byte.
    const char *ansi = "C:\\Bilder\\\xC4pfel.png";
    wchar_t expected[64] = {};
    ASSERT_GT(MultiByteToWideChar(CP_ACP, 0, ansi, -1, expected, 64), 0);
    EXPECT_EQ(message_box_wide(ansi), std::wstring(expected));
    EXPECT_EQ(message_box_wide(ansi).size(), strlen(ansi)); // one character for each byte, none lost
}

TEST(MessageBoxText, StyleFollowsButtonsIconAndDefault) {
    struct {
        const char *buttons, *icon;
        int default_button;
        unsigned style;
    } cases[] = {
        {"yesno", "error", 1, MB_YESNO | MB_ICONERROR},
        {"yesno", "error", 0, MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2},
        {"yesno", "warning", 1, MB_YESNO | MB_ICONWARNING},
        {"ok", "info", 1, MB_OK | MB_ICONINFORMATION},
        {"ok", "error", 0, MB_OK | MB_ICONERROR}, // one button: nothing to default to
        {nullptr, nullptr, 1, MB_OK | MB_ICONERROR},
        {"YESNO", "question", 1, MB_OK | MB_ICONERROR},
    };
    for (auto &c : cases)
        EXPECT_EQ(message_box_style(c.buttons, c.icon, c.default_button), c.style)
            << (c.buttons ? c.buttons : "null") << " " << (c.icon ? c.icon : "null") << " "
            << c.default_button;
}

} // namespace
