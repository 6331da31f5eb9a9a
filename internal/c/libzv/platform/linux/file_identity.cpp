// File identity from stat: device, inode, size and the modification time in nanoseconds.
#include "../platform.h"

#include <sys/stat.h>

bool platform_file_identity(const char *path, file_identity *out) {
    struct stat st;
    if (stat(path, &st) != 0) return false;
    out->device = uint64_t(st.st_dev);
    out->file = uint64_t(st.st_ino);
    out->size = uint64_t(st.st_size);
    out->modified_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}
