// Loaded modules through the dynamic linker: the program headers of every loaded object, and dladdr for
// the dynamic symbols of libraries.
#include "../platform.h"

#include <dlfcn.h>
#include <link.h>

platform_code_module platform_module_containing(uintptr_t address) {
    struct search {
        uintptr_t address;
        platform_code_module found;
    } s{address, {}};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *s = static_cast<search *>(data);
            for (int i = 0; i < info->dlpi_phnum; i++) {
                const ElfW(Phdr) &ph = info->dlpi_phdr[i];
                uintptr_t start = info->dlpi_addr + ph.p_vaddr;
                if (ph.p_type == PT_LOAD && s->address >= start && s->address < start + ph.p_memsz) {
                    // The executable itself has no name here.
                    bool main = !info->dlpi_name || !info->dlpi_name[0];
                    s->found.path = main ? platform_executable_path() : info->dlpi_name;
                    s->found.bias = info->dlpi_addr;
                    return 1;
                }
            }
            return 0;
        },
        &s);
    return s.found;
}

std::string platform_dynamic_symbol_name(uintptr_t address) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(address), &info) && info.dli_sname) return info.dli_sname;
    return "";
}
