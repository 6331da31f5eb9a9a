// Executable path, current directory, console attachment.
#include "../platform.h"
#include "module_file.h"

#include <cstdio>
#include <cwchar>
#include <direct.h>
#include <io.h>
#include <vector>

std::string module_file_name(HMODULE module) {
    // The name is cut to the buffer without saying so, other than by filling it: grow until it fits.
    std::vector<char> buf(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameA(module, buf.data(), DWORD(buf.size()));
        if (n == 0) return "";
        if (n < buf.size()) return std::string(buf.data(), n);
        if (buf.size() >= 65536) return "";
        buf.resize(buf.size() * 2);
    }
}

std::string platform_executable_path() {
    return module_file_name(nullptr);
}

std::string platform_current_directory() {
    DWORD n = GetCurrentDirectoryA(0, nullptr);
    if (n == 0) return "";
    std::vector<char> buf(n + 1);
    DWORD got = GetCurrentDirectoryA(DWORD(buf.size()), buf.data());
    if (got == 0 || got >= buf.size()) return "";
    return std::string(buf.data(), got);
}

const char *platform_path_separators() {
    return "\\/";
}

bool platform_change_directory(const char *path) {
    return _chdir(path) == 0;
}

namespace {

// Standard output of a program started from an msys or cygwin terminal is a pipe whose name starts with
// "\msys-" or "\cygwin-": the terminal shows what comes through it, so no console is attached, and the
// streams go unbuffered so the output arrives as it is written.
bool is_msys_or_cygwin_pipe(int fd) {
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE || h == nullptr) return false;
    if (GetFileType(h) != FILE_TYPE_PIPE) return false;
    // Room for 4,096 bytes of name after the length word, with spare for the terminating zero.
    alignas(FILE_NAME_INFO) static thread_local unsigned char buffer[8200];
    auto *info = reinterpret_cast<FILE_NAME_INFO *>(buffer);
    if (!GetFileInformationByHandleEx(h, FileNameInfo, info, 4096)) return false;
    size_t length = info->FileNameLength / sizeof(WCHAR);
    info->FileName[length] = 0;
    if (wcsncmp(info->FileName, L"\\msys-", 6) != 0 && wcsncmp(info->FileName, L"\\cygwin-", 8) != 0)
        return false;
    setvbuf(stdout, nullptr, _IONBF, 0);
    setvbuf(stderr, nullptr, _IONBF, 0);
    return true;
}

} // namespace

void platform_attach_console() {
    if (is_msys_or_cygwin_pipe(1)) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    // The streams were opened before there was a console: point them at it.
    if (!freopen("CONOUT$", "w", stdout)) return;
    freopen("CONOUT$", "w", stderr);
}

void platform_name_this_thread(const char *) {
    // Thread descriptions exist from Windows 10 on only; the names serve debuggers and nothing else.
}
