// libFuzzer target for the executable symbol-table readers: each input is read, as a memory image of
// a file, by the PE/COFF scanner and by the ELF scanner, both through a pe_symtab. Bad input may only
// end in file_error, std::out_of_range (a COFF name offset outside the string table) or
// std::bad_alloc; anything else (a crash, a sanitizer report, a hang) is a finding.
//
// Built and run by tools/fuzz.
#include "libzv/src/logging/elf/elf_symtab.h"
#include "libzv/src/logging/mingw/pe_symtab.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace {

// Looks up a few addresses so the sorted table is exercised too.
void read_with(const uint8_t *data, size_t size, void (*scan)(file &, pe_sink &)) {
    try {
        file f(data, size);
        pe_symtab table(0x1000, f, scan);
        volatile const char *sink = nullptr;
        for (uint64_t address : {uint64_t(0), uint64_t(0x1000), uint64_t(0x2000), UINT64_MAX})
            sink = table.function_spanning(address);
        (void)sink;
    } catch (const file_error &) {
    } catch (const std::out_of_range &) {
    } catch (const std::bad_alloc &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    read_with(data, size, scan_mingw_pe_file);
    read_with(data, size, scan_elf_file);
    return 0;
}
