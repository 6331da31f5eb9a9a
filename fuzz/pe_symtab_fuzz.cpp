// libFuzzer target for the executable symbol-table readers: each input is read, as a memory image of
// a file, by the PE/COFF scanner and by the ELF scanner, both through a pe_symtab. Bad input may only
// end in file_error, std::out_of_range (a COFF name offset outside the string table) or
// std::bad_alloc; anything else (a crash, a sanitizer report, a hang) is a finding.
//
// Build and run from the repository root (not part of the CMake build):
//   clang++ -g -O1 -fsanitize=fuzzer,address,undefined -std=c++20 -Iinternal/c \
//       fuzz/pe_symtab_fuzz.cpp internal/c/libzv/src/logging/mingw/pe_symtab.cpp \
//       internal/c/libzv/src/logging/elf/elf_symtab.cpp -o build-pe/pe_symtab_fuzz
//   mkdir -p build-pe/pe_corpus && cp tests/fixtures/pe/tiny.exe build-pe/pe_corpus/
//   printf 'static int f(int x) { return x; }\nint main() { return f(0); }\n' |
//       cc -x c -g0 -o build-pe/pe_corpus/small.elf -    # a small ELF that keeps its .symtab
//   build-pe/pe_symtab_fuzz -max_total_time=180 -rss_limit_mb=512 build-pe/pe_corpus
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
