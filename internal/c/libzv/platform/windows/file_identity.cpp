// File identity from the file's own information: volume serial number, file index, size and last write
// time (100 ns steps).
#include "../platform.h"

#include <windows.h>

bool platform_file_identity(const char *path, file_identity *out) {
    HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!ok) return false;
    out->device = info.dwVolumeSerialNumber;
    out->file = uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    out->size = uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    out->modified_ns =
        (int64_t(info.ftLastWriteTime.dwHighDateTime) << 32 | info.ftLastWriteTime.dwLowDateTime) * 100;
    return true;
}
