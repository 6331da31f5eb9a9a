// The buffered reader, the COFF symbol-table reader of PE executables and the address-sorted table the
// stack traces name frames from. Positions and sizes are 64-bit throughout, so no offset read from the
// file can wrap; every read is checked against the file's size before anything is allocated for it.
#include "pe_symtab.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <new>
#include <stdexcept>

namespace {

// A broken promise inside this module, not bad input: report it and stop.
void internal_check(bool ok, const char *what) {
    if (ok) return;
    fprintf(stderr, "pe_symtab: internal assertion failed: %s\n", what);
    abort();
}

constexpr const char *bad_cursor = "bad stream cursor position specified";
constexpr const char *read_failed = "failed to read from file";

// Binary mode where the C library has a text mode (which would turn CR LF into LF and stop at 0x1A);
// close-on-exec where it exists.
#ifndef O_BINARY
constexpr int open_binary = 0;
#else
constexpr int open_binary = O_BINARY;
#endif
#ifndef O_CLOEXEC
constexpr int open_cloexec = 0;
#else
constexpr int open_cloexec = O_CLOEXEC;
#endif

} // namespace

// ---- file ----

file::file(const char *path) {
    fd = open(path, O_RDONLY | open_binary | open_cloexec);
    if (fd < 0) throw file_error("failed to open file");
    try {
        struct stat st;
        if (fstat(fd, &st) != 0 || st.st_size < 0) throw file_error("failed to get file size");
        file_size = st.st_size;
        load_window(0);
    } catch (...) {
        close(fd);
        throw;
    }
}

file::file(const void *data, size_t size) : memory(static_cast<const uint8_t *>(data)) {
    if (size > size_t(INT64_MAX)) throw file_error("failed to get file size");
    file_size = int64_t(size);
    load_window(0);
}

file::~file() {
    if (fd >= 0) close(fd);
}

// Reads the window that starts at position (up to window_size bytes, fewer at the end of the file).
void file::load_window(int64_t position) {
    int64_t length = std::min(window_size, file_size - position);
    window_start = position;
    window_length = 0;
    if (fd < 0) {
        if (length > 0) memcpy(window, memory + position, size_t(length));
    } else {
        if (lseek(fd, off_t(position), SEEK_SET) == off_t(-1))
            throw file_error("failed to move stream cursor");
        int64_t got = 0;
        while (got < length) {
            ssize_t n = ::read(fd, window + got, size_t(length - got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw file_error(read_failed); // error, or the file shrank since opening
            got += n;
        }
    }
    window_length = length;
}

void file::go(int64_t position) {
    if (position < 0 || position > file_size) throw file_error(bad_cursor);
    if (position < window_start || position > window_start + window_length) load_window(position);
    cursor = position;
}

void file::skip(int64_t n) {
    // cursor is within [0, file_size], so a result outside it is detected without overflow.
    if (n < -cursor || n > file_size - cursor) throw file_error(bad_cursor);
    go(cursor + n);
}

void file::read(void *buffer, int64_t n) {
    if (n < 0 || n > file_size - cursor) throw file_error(read_failed);
    auto *out = static_cast<uint8_t *>(buffer);
    while (n > 0) {
        if (cursor < window_start || cursor >= window_start + window_length) load_window(cursor);
        int64_t part = std::min(n, window_start + window_length - cursor);
        memcpy(out, window + (cursor - window_start), size_t(part));
        out += part;
        cursor += part;
        n -= part;
    }
}

uint8_t file::u8() {
    uint8_t b;
    read(&b, 1);
    return b;
}

uint16_t file::u16() {
    uint8_t b[2];
    read(b, 2);
    return uint16_t(b[0] | b[1] << 8);
}

uint32_t file::u32() {
    uint8_t b[4];
    read(b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint64_t file::u64() {
    uint64_t low = u32();
    return low | uint64_t(u32()) << 32;
}

// ---- names ----

pe_sink::~pe_sink() = default;

gnu_demangler::gnu_demangler() : buffer(static_cast<char *>(malloc(128))), buffer_size(128) {
    if (!buffer) throw std::bad_alloc();
}

gnu_demangler::~gnu_demangler() {
    free(buffer);
}

const char *gnu_demangler::demangle(const char *name) {
    int status = 0;
    size_t length = buffer_size;
    char *out = abi::__cxa_demangle(name, buffer, &length, &status);
    if (status == -1) throw std::bad_alloc();
    internal_check(status != -3, "status != -3");
    if (status != 0 || !out) return nullptr; // -2: not a mangled name
    // A longer result replaced the buffer; length is now its capacity.
    buffer = out;
    buffer_size = length;
    return out;
}

void symbol_collector::on_symbol(const char *name, uint64_t rva) {
    internal_check(name != nullptr, "symname");
    const char *text = demangler.demangle(name);
    // Targets that prefix C names with '_' give "__Z..." for C++ names.
    if (!text && name[0] == '_') text = demangler.demangle(name + 1);
    if (!text) text = name;
    uint64_t offset = names.size();
    uint64_t length = strlen(text) + 1;
    if (length > name_limit || offset > name_limit - length)
        throw file_error("symbol names too large for the file");
    names.insert(names.end(), text, text + length);
    symbols.push_back({rva, offset});
}

// ---- the COFF symbol table of a PE executable ----

void scan_mingw_pe_file(file &f, pe_sink &sink) {
    // The DOS header's last field holds the offset of the PE signature.
    f.go(60);
    f.go(f.u32());
    uint8_t signature[4];
    f.read(signature, 4);
    if (memcmp(signature, "PE\0\0", 4) != 0) throw file_error("file is not a Portable Executable");

    // COFF file header.
    f.skip(2); // machine
    uint16_t section_count = f.u16();
    f.skip(4); // time stamp
    uint64_t symbol_table = f.u32();
    uint64_t symbol_count = f.u32();
    uint16_t optional_header_size = f.u16();
    f.skip(2); // characteristics
    if (symbol_table == 0) throw file_error("no COFF symbols");

    // Optional header: only the data directories' count is needed, to step over them.
    int64_t optional_start = f.position();
    uint16_t magic = f.u16();
    if (magic == 0x10B) {
        f.skip(90); // PE32
    } else if (magic == 0x20B) {
        f.skip(106); // PE32+
    } else {
        throw file_error("magic number in optional header not recognized");
    }
    uint32_t directory_count = f.u32();
    f.skip(int64_t(directory_count) * 8);
    if (f.position() - optional_start != optional_header_size)
        throw file_error("size of optional header did not match expectation");

    // Section headers: a symbol's value is relative to its section's address.
    std::vector<uint32_t> section_addresses;
    section_addresses.reserve(section_count);
    for (unsigned i = 0; i < section_count; i++) {
        f.skip(12); // name, virtual size
        section_addresses.push_back(f.u32());
        f.skip(24);
    }

    // The string table follows the symbols and starts with its own size. The buffer keeps the table's
    // offsets (the first four bytes stand for the size field and read as zeros) and ends with a zero,
    // so every offset inside it starts a terminated string.
    constexpr uint64_t symbol_size = 18;
    f.go(int64_t(symbol_table + symbol_count * symbol_size)); // both below 2^32: no wrap in 64 bits
    uint32_t string_table_size = f.u32();
    if (string_table_size < 4) throw file_error("invalid size in COFF string table");
    if (int64_t(string_table_size) - 4 > f.size() - f.position()) throw file_error(read_failed);
    std::vector<char> strings(size_t(string_table_size) + 1, '\0');
    f.read(strings.data() + 4, int64_t(string_table_size) - 4);

    f.go(int64_t(symbol_table));
    for (uint64_t i = 0; i < symbol_count; i++) {
        char short_name[9] = {};
        f.read(short_name, 8);
        uint32_t value = f.u32();
        int16_t section = int16_t(f.u16()); // 1-based; 0, -1 and -2 are not sections
        uint16_t type = f.u16();
        f.skip(1); // storage class
        uint8_t aux_count = f.u8();

        if (type == 0x20) { // function
            const char *name = short_name;
            if (memcmp(short_name, "\0\0\0\0", 4) == 0) {
                uint32_t offset = uint32_t(uint8_t(short_name[4])) | uint32_t(uint8_t(short_name[5])) << 8 |
                                  uint32_t(uint8_t(short_name[6])) << 16 |
                                  uint32_t(uint8_t(short_name[7])) << 24;
                name = &strings.at(offset); // std::out_of_range outside the table
            }
            if (section >= 1 && section <= section_count)
                sink.on_symbol(name, uint64_t(value) + section_addresses[size_t(section - 1)]);
        }

        if (aux_count > 0) {
            if (i + aux_count >= symbol_count) throw file_error("Invalid aux. symbol count in COFF symbol");
            f.skip(int64_t(aux_count) * int64_t(symbol_size));
            i += aux_count;
        }
    }
}

// ---- the sorted table ----

pe_symtab::pe_symtab(uint64_t module_base, file &f, void (*scan)(file &, pe_sink &)) {
    symbol_collector collector;
    collector.name_limit = 16 * uint64_t(f.size()) + (1u << 20);
    scan(f, collector);
    symbols = std::move(collector.symbols);
    names = std::move(collector.names);
    for (pe_symbol &s : symbols) s.address += module_base;
    std::stable_sort(symbols.begin(), symbols.end(),
                     [](const pe_symbol &a, const pe_symbol &b) { return a.address < b.address; });
}

const char *pe_symtab::function_spanning(uint64_t address) const {
    auto above = std::upper_bound(symbols.begin(), symbols.end(), address,
                                  [](uint64_t a, const pe_symbol &s) { return a < s.address; });
    // An address below every symbol has no name.
    if (above == symbols.begin()) return nullptr;
    return names.data() + std::prev(above)->name_offset;
}
