// Stack traces for ERROR entries: the unwinder walks the calling thread's stack, and each frame is named
// from the symbol table of the executable or library that holds it.
#include "logging.h"

#include "../../platform/platform.h"
#include "elf/elf_symtab.h"
#include "mingw/pe_symtab.h"

#include <cinttypes>
#include <cstring>
#include <cxxabi.h>
#include <map>
#include <memory>
#include <mutex>
#include <unwind.h>

namespace {

constexpr int max_frames = 41;

// Executables and libraries are PE files on Windows and ELF files elsewhere: the first bytes tell.
void scan_module_file(file &f, pe_sink &sink) {
    uint8_t magic[2] = {0, 0};
    if (f.size() >= 2) {
        f.go(0);
        f.read(magic, 2);
    }
    if (magic[0] == 'M' && magic[1] == 'Z')
        scan_mingw_pe_file(f, sink);
    else
        scan_elf_file(f, sink);
}

// Symbol tables by module path, read once. A module whose table cannot be read keeps an empty one.
std::mutex tables_lock;
std::map<std::string, std::unique_ptr<pe_symtab>> *tables =
    new std::map<std::string, std::unique_ptr<pe_symtab>>;

const char *name_in_table(const platform_code_module &m, uintptr_t address) {
    std::lock_guard<std::mutex> guard(tables_lock);
    auto it = tables->find(m.path);
    if (it == tables->end()) {
        std::unique_ptr<pe_symtab> table;
        try {
            file f(m.path.c_str());
            table = std::make_unique<pe_symtab>(m.bias, f, scan_module_file);
        } catch (const std::exception &) {
        }
        it = tables->emplace(m.path, std::move(table)).first;
    }
    return it->second ? it->second->function_spanning(address) : nullptr;
}

std::string demangled(const char *name) {
    int status = 0;
    char *text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && text ? text : name;
    free(text);
    return result;
}

struct trace_walk {
    bool program_frames_only = false;
    int visited = 0;
    int skipped = 0;
    bool program_frame_seen = false;
    std::string text;
};

bool starts_with(const std::string &s, const char *prefix) {
    return s.compare(0, strlen(prefix), prefix) == 0;
}

_Unwind_Reason_Code libzv_log_trace_frame(_Unwind_Context *context, void *data) {
    auto *walk = static_cast<trace_walk *>(data);
    if (walk->visited >= max_frames) return _URC_END_OF_STACK;
    walk->visited++;
    uintptr_t ip = _Unwind_GetIP(context);
    if (ip == 0) return _URC_END_OF_STACK;
    // A return address: the call itself is the byte before, which matters for a call that ends a function.
    std::string name = libzv_log_resolve_symbol(ip - 1);
    if ((name.size() > 8 && starts_with(name, "libzv_log")) ||
        (name.size() > 9 && starts_with(name, "libzv_vlog"))) {
        walk->skipped++;
        return _URC_NO_REASON;
    }
    std::string friendly = libzv_log_resolve_zorvik_symbol(name.c_str());
    if (!friendly.empty()) {
        name = friendly;
        walk->program_frame_seen = true;
    } else if (walk->program_frames_only) {
        return walk->program_frame_seen ? _URC_END_OF_STACK : _URC_NO_REASON;
    }
    char line[200];
    snprintf(line, sizeof line, "#%-2d [0x%016" PRIXPTR "] in %s\n", walk->visited - walk->skipped, ip,
             name.c_str());
    walk->text += line;
    return _URC_NO_REASON;
}

} // namespace

std::string libzv_log_get_stacktrace(bool program_frames_only) {
    trace_walk walk;
    walk.program_frames_only = program_frames_only;
    _Unwind_Backtrace(libzv_log_trace_frame, &walk);
    return walk.text;
}

std::string libzv_log_resolve_symbol(uintptr_t address) {
    platform_code_module m = platform_module_containing(address);
    if (m.path.empty()) return "";
    if (const char *name = name_in_table(m, address)) return name;
    // Shared libraries usually carry only their dynamic symbols.
    std::string dynamic = platform_dynamic_symbol_name(address);
    if (!dynamic.empty()) return demangled(dynamic.c_str());
    return m.path;
}

std::string libzv_log_resolve_zorvik_symbol(const char *name) {
    if (!name) return "";
    if (strncmp(name, "ZVMAIN(", 7) == 0) return "Main Zorvik code";
    if (strncmp(name, "SUB_", 4) == 0) return std::string(name + 4) + " (Zorvik)";
    if (strncmp(name, "FUNC_", 5) == 0) return std::string(name + 5) + " (Zorvik)";
    return "";
}
