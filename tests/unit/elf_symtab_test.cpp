// The ELF symbol-table reader: on the running test binary itself, on a small hand-built ELF file and on
// corrupt copies of that file.
#include "libzv/src/logging/elf/elf_symtab.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <link.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Functions the reader must find in this binary's own symbol table: one with C linkage and one local
// to this file. Their addresses are taken, so they exist out of line.
extern "C" __attribute__((noinline)) int elf_symtab_test_marker(int x) {
    return x * 3 + 1;
}
// Internal linkage puts this function in the symbol table as a local symbol, the kind a reader of
// global symbols alone would miss.
static __attribute__((noinline)) int elf_symtab_test_local(int x) {
    return x * 5 + 2;
}

namespace {

// Keeps what the scanner reports in order of arrival, with names copied into strings, so a test
// can compare the sequence after the scan.
struct recording_sink : pe_sink {
    std::vector<std::pair<std::string, uint64_t>> seen;
    void on_symbol(const char *name, uint64_t rva) override { seen.emplace_back(name, rva); }
};

// The main program's load bias: dl_iterate_phdr reports the main program first.
uint64_t main_program_bias() {
    uint64_t bias = 0;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *out) {
            *static_cast<uint64_t *>(out) = info->dlpi_addr;
            // A non-zero result stops dl_iterate_phdr, so later shared libraries cannot overwrite
            // the first entry's bias.
            return 1;
        },
        &bias);
    return bias;
}

// Run-time addresses minus the load bias must equal the values stored in the file. This holds for
// a position-independent binary loaded anywhere and for a fixed one, whose bias is 0.
TEST(ElfSymtabSelf, FindsThisFilesFunctionsAtTheirLinkAddresses) {
    const uint64_t bias = main_program_bias();
    const uint64_t marker = reinterpret_cast<uint64_t>(&elf_symtab_test_marker);
    const uint64_t local = reinterpret_cast<uint64_t>(&elf_symtab_test_local);
    file f("/proc/self/exe");
    recording_sink sink;
    scan_elf_file(f, sink);
    // Gives the value of the first symbol with that name, or 0 if there is none. A missing
    // function therefore fails the comparisons below, since its expected value is not 0.
    auto value_of = [&](const std::string &name) {
        for (const auto &[n, v] : sink.seen)
            if (n == name) return v;
        // The explicit type keeps both return statements of the lambda at uint64_t, which its
        // deduced return type requires.
        return uint64_t(0);
    };
    EXPECT_EQ(value_of("elf_symtab_test_marker"), marker - bias);
    // The scanner passes on the raw mangled name: L marks internal linkage, 21 is the length of
    // the identifier and the final i stands for the int parameter.
    EXPECT_EQ(value_of("_ZL21elf_symtab_test_locali"), local - bias);
    for (const auto &[name, value] : sink.seen) EXPECT_NE(value, 0u) << name;
}

TEST(ElfSymtabSelf, TableNamesRunningCode) {
    const uint64_t bias = main_program_bias();
    file f("/proc/self/exe");
    // The scanner is handed to the table as a parameter, and the bias lets lookups take run-time
    // addresses.
    pe_symtab table(bias, f, scan_elf_file);
    // An address one byte past the start must still resolve to the function around it. C++ names
    // come back demangled with their parameter list, while the C-linkage marker stays a bare name.
    const std::pair<uint64_t, const char *> cases[] = {
        {reinterpret_cast<uint64_t>(&elf_symtab_test_marker), "elf_symtab_test_marker"},
        {reinterpret_cast<uint64_t>(&elf_symtab_test_marker) + 1, "elf_symtab_test_marker"},
        {reinterpret_cast<uint64_t>(&elf_symtab_test_local) + 1, "elf_symtab_test_local(int)"},
        {reinterpret_cast<uint64_t>(&scan_elf_file) + 1, "scan_elf_file(file&, pe_sink&)"},
    };
    for (const auto &[address, name] : cases) EXPECT_STREQ(table.function_spanning(address), name);
    // Calls both functions for real: 1 * 3 + 1 = 4 and 1 * 5 + 2 = 7, together 11.
    EXPECT_EQ(elf_symtab_test_marker(1) + elf_symtab_test_local(1), 11);
}

// ---- a hand-built ELF file ----

// Layout: header | string table | symbol table | section headers (null, .symtab, .strtab).
constexpr char strtab_text[] = "\0fn_global\0fn_local\0data_obj\0zero_fn\0end_name";
constexpr size_t strtab_offset = sizeof(Elf64_Ehdr);
// The literal's implicit terminator is left out, which makes 45 bytes. Inside it fn_global starts
// at 1, fn_local at 11, data_obj at 20, zero_fn at 29 and end_name at 37; the symbols use these
// offsets, so changing a name moves those after it.
constexpr size_t strtab_size = sizeof(strtab_text) - 1; // the last name runs to the table's end
// The strings end at 64 + 45 = 109, so 128 leaves a gap and keeps the table aligned. Longer names
// must not grow past it.
constexpr size_t symtab_offset = 128;
constexpr size_t symbol_count = 6;
// With 24-byte symbols this is 128 + 6 * 24 = 272, and three 64-byte section headers bring the
// file to 464 bytes.
constexpr size_t shdr_offset = symtab_offset + symbol_count * sizeof(Elf64_Sym);
constexpr size_t file_size = shdr_offset + 3 * sizeof(Elf64_Shdr);

// Builds the valid image that the corrupt cases start from. The vector starts zeroed, so the gaps
// and the header fields not set here read as 0.
std::vector<uint8_t> small_elf() {
    std::vector<uint8_t> b(file_size);
    Elf64_Ehdr h{};
    memcpy(h.e_ident, ELFMAG, SELFMAG);
    h.e_ident[EI_CLASS] = ELFCLASS64;
    h.e_ident[EI_DATA] = ELFDATA2LSB;
    h.e_ident[EI_VERSION] = EV_CURRENT;
    h.e_type = ET_DYN;
    h.e_machine = EM_X86_64;
    h.e_ehsize = sizeof(Elf64_Ehdr);
    h.e_shoff = shdr_offset;
    h.e_shentsize = sizeof(Elf64_Shdr);
    h.e_shnum = 3;
    memcpy(b.data(), &h, sizeof h);
    memcpy(b.data() + strtab_offset, strtab_text, strtab_size);

    // Fields are name offset, info, other, section index, value and size. Entry 0 is the null
    // symbol that ELF requires. fn_global stands before fn_local despite its higher address, so a
    // reader that sorted its reports would be noticed.
    const Elf64_Sym symbols[symbol_count] = {
        {},
        {1, ELF64_ST_INFO(STB_GLOBAL, STT_FUNC), 0, 1, 0x1100, 16},
        {11, ELF64_ST_INFO(STB_LOCAL, STT_FUNC), 0, 1, 0x1000, 16},
        {20, ELF64_ST_INFO(STB_GLOBAL, STT_OBJECT), 0, 2, 0x2000, 8}, // not a function
        {29, ELF64_ST_INFO(STB_GLOBAL, STT_FUNC), 0, 0, 0, 0},        // undefined: value 0
        {37, ELF64_ST_INFO(STB_GLOBAL, STT_FUNC), 0, 1, 0x1200, 4},
    };
    memcpy(b.data() + symtab_offset, symbols, sizeof symbols);

    // Section 0 stays null, as ELF requires. The sections have no names, so the symbol table can
    // be recognised only by its type, and its sh_link of 2 is the index of the string table.
    Elf64_Shdr sections[3] = {};
    sections[1].sh_type = SHT_SYMTAB;
    sections[1].sh_offset = symtab_offset;
    sections[1].sh_size = sizeof symbols;
    sections[1].sh_link = 2;
    sections[1].sh_entsize = sizeof(Elf64_Sym);
    sections[2].sh_type = SHT_STRTAB;
    sections[2].sh_offset = strtab_offset;
    sections[2].sh_size = strtab_size;
    memcpy(b.data() + shdr_offset, sections, sizeof sections);
    return b;
}

// Overwrites sizeof(T) bytes at a byte offset, through memcpy so that alignment doesn't matter.
// Callers name T explicitly, because a plain int literal would otherwise write four bytes over a
// narrower field. Nothing checks the range: at + sizeof(T) must fit in b.
template <typename T> void put(std::vector<uint8_t> &b, size_t at, T value) {
    memcpy(b.data() + at, &value, sizeof value);
}

// The header of section 1 is at 272 + 64 = 336 and that of section 2 at 400.
constexpr size_t symtab_header = shdr_offset + sizeof(Elf64_Shdr);
constexpr size_t strtab_header = shdr_offset + 2 * sizeof(Elf64_Shdr);

TEST(ElfSymtabSmall, ReportsFunctionsWithAValueIncludingLocalOnes) {
    const std::vector<uint8_t> bytes = small_elf();
    file f(bytes.data(), bytes.size());
    recording_sink sink;
    scan_elf_file(f, sink);
    // Table order is expected, without data_obj (not a function) and zero_fn (value 0). end_name
    // has no terminator within its table, so its length must come from the table's end.
    const std::vector<std::pair<std::string, uint64_t>> want = {
        {"fn_global", 0x1100}, {"fn_local", 0x1000}, {"end_name", 0x1200}};
    EXPECT_EQ(sink.seen, want);
}

// One way to damage the image: patch edits a private copy and may also resize it, and message is
// the exact text the scanner must throw.
struct corrupt_case {
    const char *what;
    std::function<void(std::vector<uint8_t> &)> patch;
    const char *message;
};

// The wrapping cases catch range checks that add offset and size. A section table at 2^64 - 65
// plus 192 bytes wraps to 127, which looks as if it were inside the 464-byte file; the symbol
// table at 2^64 - 9 plus 144 wraps to 135.
const corrupt_case corrupt_cases[] = {
    {"truncated header", [](auto &b) { b.resize(40); }, "file is not an ELF executable"},
    {"empty file", [](auto &b) { b.clear(); }, "file is not an ELF executable"},
    {"wrong magic", [](auto &b) { b[1] = 'X'; }, "file is not an ELF executable"},
    {"32-bit class", [](auto &b) { b[EI_CLASS] = ELFCLASS32; }, "file is not an ELF executable"},
    {"big-endian", [](auto &b) { b[EI_DATA] = ELFDATA2MSB; }, "file is not an ELF executable"},
    {"object file", [](auto &b) { put<uint16_t>(b, offsetof(Elf64_Ehdr, e_type), ET_REL); },
     "file is not an ELF executable"},
    {"no section headers", [](auto &b) { put<uint64_t>(b, offsetof(Elf64_Ehdr, e_shoff), 0); },
     "no ELF symbol table"},
    {"section table past the end",
     [](auto &b) { put<uint64_t>(b, offsetof(Elf64_Ehdr, e_shoff), file_size - 8); },
     "ELF section header table out of range"},
    {"section table offset wraps",
     [](auto &b) { put<uint64_t>(b, offsetof(Elf64_Ehdr, e_shoff), ~uint64_t(0) - 64); },
     "ELF section header table out of range"},
    {"section count past the end", [](auto &b) { put<uint16_t>(b, offsetof(Elf64_Ehdr, e_shnum), 0xffff); },
     "ELF section header table out of range"},
    {"extended section count past the end",
     [](auto &b) {
         // In ELF a section count of 0 with a section table present means the real count is in
         // sh_size of section 0, so both fields have to be patched to reach that path.
         put<uint16_t>(b, offsetof(Elf64_Ehdr, e_shnum), 0);
         put<uint64_t>(b, shdr_offset + offsetof(Elf64_Shdr, sh_size), ~uint64_t(0));
     },
     "ELF section header table out of range"},
    {"section header entry too small",
     [](auto &b) { put<uint16_t>(b, offsetof(Elf64_Ehdr, e_shentsize), 8); },
     "invalid ELF section header size"},
    {"stripped",
     [](auto &b) { put<uint32_t>(b, symtab_header + offsetof(Elf64_Shdr, sh_type), SHT_PROGBITS); },
     "no ELF symbol table"},
    {"symbol table past the end",
     [](auto &b) { put<uint64_t>(b, symtab_header + offsetof(Elf64_Shdr, sh_size), uint64_t(1) << 40); },
     "ELF symbol table out of range"},
    {"symbol table offset wraps",
     [](auto &b) { put<uint64_t>(b, symtab_header + offsetof(Elf64_Shdr, sh_offset), ~uint64_t(0) - 8); },
     "ELF symbol table out of range"},
    {"symbol entry too small",
     [](auto &b) { put<uint64_t>(b, symtab_header + offsetof(Elf64_Shdr, sh_entsize), 0); },
     "ELF symbol table out of range"},
    {"string table link out of range",
     [](auto &b) { put<uint32_t>(b, symtab_header + offsetof(Elf64_Shdr, sh_link), 3); },
     "ELF string table index out of range"},
    {"link to a symbol table",
     [](auto &b) { put<uint32_t>(b, symtab_header + offsetof(Elf64_Shdr, sh_link), 1); },
     "ELF symbol table links to no string table"},
    {"string table past the end",
     [](auto &b) { put<uint64_t>(b, strtab_header + offsetof(Elf64_Shdr, sh_size), file_size); },
     "ELF string table out of range"},
    {"symbol name offset out of range",
     [](auto &b) {
         // Gives fn_global the name offset 45, equal to the table size and so the first invalid
         // one.
         put<uint32_t>(b, symtab_offset + sizeof(Elf64_Sym) + offsetof(Elf64_Sym, st_name), strtab_size);
     },
     "ELF symbol name out of range"},
};

TEST(ElfSymtabCorrupt, EachFaultGivesItsError) {
    const std::vector<uint8_t> original = small_elf();
    for (const corrupt_case &c : corrupt_cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = original;
        c.patch(bytes);
        file f(bytes.data(), bytes.size());
        recording_sink sink;
        // A scan that returns normally is a failure too. ADD_FAILURE doesn't leave the test, so
        // the remaining cases still run.
        try {
            scan_elf_file(f, sink);
            ADD_FAILURE() << "no error";
        } catch (const file_error &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// Uses a file of another executable format from disk, and asks only for the exception type.
TEST(ElfSymtabCorrupt, PeFileIsNotElf) {
    file f((std::string(ZV_FIXTURES) + "/pe/tiny.exe").c_str());
    recording_sink sink;
    EXPECT_THROW(scan_elf_file(f, sink), file_error);
}

} // namespace
