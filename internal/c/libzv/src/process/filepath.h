// File names: separators in the platform's form and extension tests.
#pragma once

#include <string>

// A copy of name with its directory separators in the platform's form: on Windows every '/' becomes
// '\'; on Linux, where '/' is the only separator and '\' an ordinary character, the name stays as it is.
std::string filepath_fix_directory(const std::string &name);
// True when the text after the last dot of the last path component (the whole component when it has
// no dot) equals extension, ignoring ASCII case. Components are split at the platform's separators.
bool filepath_has_extension(const std::string &path, const char *extension);
