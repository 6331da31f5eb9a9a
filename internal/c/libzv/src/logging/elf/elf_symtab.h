// Function names for stack traces of the Linux build, read from the running program's own ELF file
// (/proc/self/exe) through the same sink as the PE reader, so one `pe_symtab` serves both.
#pragma once

#include "libzv/src/logging/mingw/pe_symtab.h"

// Reports every STT_FUNC symbol with a nonzero value in the SHT_SYMTAB section of an ELF64
// little-endian executable or shared object (file-local functions included) as
// sink.on_symbol(name, st_value). Throws file_error when the file is not such an ELF file, has no
// symbol table (a stripped file) or holds offsets or sizes outside itself.
void scan_elf_file(file &f, pe_sink &sink);
