// The command line as strings.
#include "libzv/src/process/command_line.h"

#include "libzv/platform/platform.h"
#include "libzv/src/logging/logging.h"
#include "libzv/src/strings/zvs.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

zvs *func_command_str = nullptr;

namespace {

int saved_argc = 0;
char **saved_argv = nullptr;

constexpr char chain_tag[] = "(unique-tag:=/@*$+-)chain";
constexpr int32_t chain_suffix_length = 32;
constexpr int32_t state_file_name_length = 12;
constexpr int64_t state_file_limit = 65536;

zvs *temporary_copy(const char *text, size_t length) {
    zvs *t = zvs_new(int32_t(length), 1);
    memcpy(t->chars, text, length);
    return t;
}

// The state file of a chained start holds the directory to continue in. Only a plain file name in the
// current directory is accepted, so a crafted command line cannot reach or delete anything else.
void enter_chained_directory(const std::string &name) {
    if (name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") return;
    struct stat st;
    if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > state_file_limit) return;
    FILE *f = fopen(name.c_str(), "rb");
    if (!f) return;
    std::string directory(size_t(st.st_size), '\0');
    directory.resize(fread(directory.data(), 1, directory.size(), f));
    fclose(f);
    std::remove(name.c_str());
    directory = directory.substr(0, directory.find_first_of(std::string("\r\n\0", 3)));
    if (!directory.empty() && !platform_change_directory(directory.c_str()))
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_LIBZV, "chained start: cannot enter %s", directory.c_str());
}

} // namespace

void command_initialize(int argc, char **argv) {
    int64_t length = 0;
    for (int i = 1; i < argc; i++) length += int64_t(strlen(argv[i])) + (i > 1 ? 1 : 0);
    func_command_str = zvs_new(int32_t(length > INT32_MAX ? INT32_MAX : length), 0);
    uint8_t *out = func_command_str->chars;
    for (int i = 1; i < argc && out - func_command_str->chars < func_command_str->length; i++) {
        if (i > 1) *out++ = ' ';
        size_t n = strlen(argv[i]);
        size_t room = size_t(func_command_str->chars + func_command_str->length - out);
        memcpy(out, argv[i], n < room ? n : room);
        out += n < room ? n : room;
    }
    saved_argc = argc;
    saved_argv = argv;
}

zvs *func_command(int32_t index, int32_t passed) {
    if (!(passed & 1)) {
        if (!func_command_str) return zvs_new(0, 1);
        zvs *t = zvs_new(func_command_str->length, 1);
        memcpy(t->chars, func_command_str->chars, size_t(t->length));
        return t;
    }
    if (index >= 0 && index < saved_argc && saved_argv && saved_argv[index])
        return temporary_copy(saved_argv[index], strlen(saved_argv[index]));
    return zvs_new(0, 1);
}

int32_t func__commandcount() {
    return saved_argc > 0 ? saved_argc - 1 : 0;
}

void chain_input() {
    zvs *s = func_command_str;
    if (!s || s->length < chain_suffix_length) return;
    const char *text = reinterpret_cast<const char *>(s->chars);
    const char *suffix = text + s->length - chain_suffix_length;
    if (memcmp(text + s->length - 4, ".tmp", 4) != 0 || memcmp(suffix, chain_tag, strlen(chain_tag)) != 0)
        return;
    enter_chained_directory(std::string(text + s->length - state_file_name_length, state_file_name_length));
    s->length -= chain_suffix_length;
    if (s->length > 0) s->length--; // the space before the tag
}
