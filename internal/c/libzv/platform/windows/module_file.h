// The file a loaded module (the executable or a library) was loaded from.
#pragma once

#include <string>
#include <windows.h>

// The module's full path in the ANSI code page, or "" when it cannot be read. Null names the executable.
std::string module_file_name(HMODULE module);
