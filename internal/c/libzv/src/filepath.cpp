// File names: separators in the platform's form and extension tests.
#include "filepath.h"

#include <strings.h>

std::string filepath_fix_directory(const std::string &name) {
    return name;
}

bool filepath_has_extension(const std::string &path, const char *extension) {
    size_t start = path.rfind('/');
    start = start == std::string::npos ? 0 : start + 1;
    size_t dot = path.rfind('.');
    if (dot != std::string::npos && dot >= start) start = dot + 1;
    return strcasecmp(path.c_str() + start, extension) == 0;
}
