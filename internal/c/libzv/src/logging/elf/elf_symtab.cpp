// The ELF64 symbol-table reader: the section headers, the first SHT_SYMTAB section and the string
// table it links to. Every offset and size is checked against the file before it is used.
#include "elf_symtab.h"

#include <cstring>
#include <vector>

namespace {

// The few values of the ELF64 format read here, fixed by the format itself; spelled out so the reader
// builds where the system has no <elf.h> (the Windows build still reads ELF fixtures in its tests).
constexpr int ident_size = 16; // e_ident
constexpr unsigned char elf_magic[4] = {0x7F, 'E', 'L', 'F'};
constexpr int ident_class = 4, ident_data = 5;      // e_ident[EI_CLASS], e_ident[EI_DATA]
constexpr unsigned char class_64 = 2, data_lsb = 1; // ELFCLASS64, ELFDATA2LSB
constexpr uint16_t type_exec = 2, type_dyn = 3;     // ET_EXEC, ET_DYN
constexpr int64_t header_size = 64;                 // sizeof(Elf64_Ehdr)
constexpr int64_t offset_of_shoff = 40, offset_of_shentsize = 58;
constexpr uint64_t section_header_size = 64; // sizeof(Elf64_Shdr)
constexpr uint64_t symbol_size = 24;         // sizeof(Elf64_Sym)
constexpr uint32_t section_symtab = 2, section_strtab = 3;
constexpr uint8_t symbol_func = 2; // STT_FUNC, the low four bits of st_info

// Whether [offset, offset + size) lies inside the file, without overflow.
bool within(const file &f, uint64_t offset, uint64_t size) {
    uint64_t file_size = uint64_t(f.size());
    return offset <= file_size && size <= file_size - offset;
}

struct section_header {
    uint32_t type;
    uint64_t offset;
    uint64_t size;
    uint32_t link;
    uint64_t entry_size;
};

// Reads the fields of section header index; the table was checked to lie inside the file.
section_header read_section_header(file &f, uint64_t table, uint64_t entry_size, uint64_t index) {
    section_header h;
    f.go(int64_t(table + index * entry_size));
    f.skip(4); // sh_name
    h.type = f.u32();
    f.skip(16); // sh_flags, sh_addr
    h.offset = f.u64();
    h.size = f.u64();
    h.link = f.u32();
    f.skip(12); // sh_info, sh_addralign
    h.entry_size = f.u64();
    return h;
}

} // namespace

void scan_elf_file(file &f, pe_sink &sink) {
    unsigned char ident[ident_size];
    if (f.size() < header_size) throw file_error("file is not an ELF executable");
    f.go(0);
    f.read(ident, ident_size);
    if (memcmp(ident, elf_magic, sizeof elf_magic) != 0 || ident[ident_class] != class_64 ||
        ident[ident_data] != data_lsb)
        throw file_error("file is not an ELF executable");
    uint16_t type = f.u16();
    if (type != type_exec && type != type_dyn) throw file_error("file is not an ELF executable");

    f.go(offset_of_shoff);
    uint64_t table = f.u64();
    f.go(offset_of_shentsize);
    uint64_t entry_size = f.u16();
    uint64_t count = f.u16();
    if (table == 0) throw file_error("no ELF symbol table"); // no section headers at all
    if (entry_size < section_header_size) throw file_error("invalid ELF section header size");
    if (count == 0) {
        // More sections than e_shnum holds: the count is in the first section header's sh_size.
        if (!within(f, table, entry_size)) throw file_error("ELF section header table out of range");
        count = read_section_header(f, table, entry_size, 0).size;
    }
    // entry_size < 2^16, so the product only overflows for counts the file could never hold.
    if (count > uint64_t(f.size()) / entry_size || !within(f, table, count * entry_size))
        throw file_error("ELF section header table out of range");

    uint64_t i = 0;
    section_header symtab{};
    for (; i < count; i++) {
        symtab = read_section_header(f, table, entry_size, i);
        if (symtab.type == section_symtab) break;
    }
    if (i == count) throw file_error("no ELF symbol table");
    if (symtab.entry_size < symbol_size || !within(f, symtab.offset, symtab.size))
        throw file_error("ELF symbol table out of range");
    if (symtab.link == 0 || symtab.link >= count) throw file_error("ELF string table index out of range");
    section_header strtab = read_section_header(f, table, entry_size, symtab.link);
    if (strtab.type != section_strtab) throw file_error("ELF symbol table links to no string table");
    if (!within(f, strtab.offset, strtab.size)) throw file_error("ELF string table out of range");

    // One zero past the end, so a name running to the table's end is still terminated.
    std::vector<char> strings(size_t(strtab.size) + 1, '\0');
    f.go(int64_t(strtab.offset));
    f.read(strings.data(), int64_t(strtab.size));

    uint64_t symbol_count = symtab.size / symtab.entry_size;
    f.go(int64_t(symtab.offset));
    for (uint64_t s = 0; s < symbol_count; s++) {
        uint32_t name = f.u32();
        uint8_t info = f.u8();
        f.skip(3); // st_other, st_shndx
        uint64_t value = f.u64();
        f.skip(int64_t(symtab.entry_size) - 16); // st_size and anything a larger entry adds
        if ((info & 0xF) != symbol_func || value == 0) continue;
        if (name >= strtab.size) throw file_error("ELF symbol name out of range");
        sink.on_symbol(strings.data() + name, value);
    }
}
