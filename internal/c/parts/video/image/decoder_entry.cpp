// The decoders' argument check and whole-file reading. A file is closed on every path and its bytes
// are released once the decoder is done with them.
#include "decoder_entry.h"

#include "libzv/src/logging/logging.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <new>

namespace {

struct file_closer {
    void operator()(FILE *f) const { std::fclose(f); }
};

} // namespace

bool decode_arguments_valid(const void *data, size_t size, const int32_t *x, const int32_t *y) {
    if (data && size && x && y) return true;
    LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE,
              "Invalid parameters: in_data=%p, in_dataSize=%llu, out_x=%p, out_y=%p", data,
              (unsigned long long)size, (const void *)x, (const void *)y);
    return false;
}

uint8_t *decode_file(const char *path, int32_t *x, int32_t *y, int32_t *components, memory_decoder decode) {
    if (!path || !path[0] || !x || !y || !components) {
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Invalid parameters");
        return nullptr;
    }
    std::unique_ptr<FILE, file_closer> file(std::fopen(path, "rb"));
    if (!file) {
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Failed to open %s", path);
        return nullptr;
    }
    if (fseeko(file.get(), 0, SEEK_END) != 0) {
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Failed to seek %s", path);
        return nullptr;
    }
    // Only a regular file has a length: a directory, say, seeks to its end and tells a meaningless one.
    struct stat st;
    off_t length = ftello(file.get());
    if (length < 0 || fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode) ||
        fseeko(file.get(), 0, SEEK_SET) != 0) {
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Failed to get length of %s", path);
        return nullptr;
    }
    size_t size = size_t(length);
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size ? size : 1]());
    if (!bytes) {
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Failed to allocate %lld bytes", (long long)length);
        return nullptr;
    }
    if (std::fread(bytes.get(), 1, size, file.get()) != size) {
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Failed to read %s", path);
        return nullptr;
    }
    file.reset();
    return decode(bytes.get(), size, x, y, components);
}
