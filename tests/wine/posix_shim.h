// The few POSIX calls the unit tests use that mingw-w64's C library lacks, over its own functions;
// forced into every unit test source of the Windows build (tests/CMakeLists.txt).
#pragma once

#ifdef _WIN32
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <direct.h>
#include <io.h>

inline int setenv(const char *name, const char *value, int overwrite) {
    if (!overwrite && std::getenv(name)) return 0;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}

// An empty value removes the variable.
inline int unsetenv(const char *name) {
    return _putenv_s(name, "") == 0 ? 0 : -1;
}

// The template's directory ("/tmp" on the current drive under Wine) is made when missing.
inline char *mkdtemp(char *pattern) {
    const size_t length = std::strlen(pattern);
    if (_mktemp_s(pattern, length + 1) != 0) return nullptr;
    if (char *slash = std::strrchr(pattern, '/'); slash && slash != pattern) {
        *slash = '\0';
        _mkdir(pattern);
        *slash = '/';
    }
    return _mkdir(pattern) == 0 ? pattern : nullptr;
}
#endif
