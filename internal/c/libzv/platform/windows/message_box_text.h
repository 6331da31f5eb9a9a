// What a message box is made of, as plain functions: the text in UTF-16 and the style bits.
#pragma once

#include <string>

// The text in UTF-16. UTF-8 as the runtime writes it; text that is not valid UTF-8 (a path in the ANSI
// code page, as the system hands over command lines) is read in the ANSI code page instead.
std::wstring message_box_wide(const char *text);
// MB_OK or MB_YESNO ("yesno"), the icon ("warning", "info", anything else the error icon), and the second
// button as default for a Yes/No box whose default_button is 0 (No answers Return).
unsigned message_box_style(const char *buttons, const char *icon, int default_button);
