// Executable path, current directory and thread names over /proc and POSIX.
#include "../platform.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <pthread.h>
#include <unistd.h>
#include <vector>

std::string platform_executable_path() {
    // readlink gives no terminator and no hint of truncation: grow until the text fits with room to spare.
    std::vector<char> buf(PATH_MAX);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return "";
        if (size_t(n) < buf.size()) return std::string(buf.data(), size_t(n));
        buf.resize(buf.size() * 2);
    }
}

std::string platform_current_directory() {
    std::vector<char> buf(PATH_MAX);
    for (;;) {
        if (getcwd(buf.data(), buf.size())) return std::string(buf.data());
        if (errno != ERANGE) return "";
        buf.resize(buf.size() * 2);
    }
}

const char *platform_path_separators() {
    return "/";
}

bool platform_change_directory(const char *path) {
    return chdir(path) == 0;
}

void platform_attach_console() {
    // A process inherits its standard streams, and there is no pipe-name convention for terminals.
}

void platform_name_this_thread(const char *name) {
    // The kernel keeps 15 bytes of a thread's name.
    char kept[16] = {};
    memcpy(kept, name, strnlen(name, sizeof kept - 1));
    pthread_setname_np(pthread_self(), kept);
}
