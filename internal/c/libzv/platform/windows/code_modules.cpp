// Loaded modules for stack traces: the module holding an address is found by the system, and its file is
// read for the symbol table (COFF symbols, placed at the module's load address).
#include "../platform.h"
#include "module_file.h"

platform_code_module platform_module_containing(uintptr_t address) {
    HMODULE module = nullptr;
    platform_code_module found;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(address), &module))
        return found;
    found.path = module_file_name(module);
    found.bias = reinterpret_cast<uintptr_t>(module);
    return found;
}

std::string platform_dynamic_symbol_name(uintptr_t) {
    // The executable is linked statically; a system library's exports name no function of ours.
    return "";
}
