// File names: separators in the platform's form and extension tests.
#include "libzv/src/process/filepath.h"

#include "libzv/platform/platform.h"

#include <cstring>

std::string filepath_fix_directory(const std::string &name) {
    const char *separators = platform_path_separators();
    std::string fixed = name;
    for (char &c : fixed)
        if (c && c != separators[0] && strchr(separators + 1, c)) c = separators[0];
    return fixed;
}

bool filepath_has_extension(const std::string &path, const char *extension) {
    size_t start = path.find_last_of(platform_path_separators());
    start = start == std::string::npos ? 0 : start + 1;
    size_t dot = path.rfind('.');
    if (dot != std::string::npos && dot >= start) start = dot + 1;
    const char *a = path.c_str() + start;
    for (;; a++, extension++) {
        char x = *a >= 'A' && *a <= 'Z' ? char(*a + 32) : *a;
        char y = *extension >= 'A' && *extension <= 'Z' ? char(*extension + 32) : *extension;
        if (x != y) return false;
        if (!x) return true;
    }
}
