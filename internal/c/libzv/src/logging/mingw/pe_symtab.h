// Function names for stack traces, read from an executable's own symbol table: a buffered file reader,
// the COFF symbol-table reader of a PE (Windows) executable, and a sorted table that names the function
// spanning a code address. The ELF reader (logging/elf/elf_symtab.h) feeds the same table on Linux.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

// A failure while reading an executable. The message is a fixed text, never freed.
class file_error : public std::exception {
  public:
    explicit file_error(const char *message) noexcept : message(message) {}
    const char *what() const noexcept override { return message; }

  private:
    const char *message;
};

// A read-only reader over a file (or a memory image of one) through an 8,192-byte window. Every
// failure throws file_error; nothing is read outside the file. Not copyable; closes its handle when
// destroyed. Not for use from several threads at once.
class file {
  public:
    static constexpr int64_t window_size = 8192;

    // Opens the file read-only, takes its size and reads the first window.
    explicit file(const char *path);
    // Reads from a memory image of a file, which must outlive the reader. Behaves as a file of that
    // content would (same windows, same errors); used by the fuzz target.
    file(const void *data, size_t size);
    ~file();
    file(const file &) = delete;
    file &operator=(const file &) = delete;

    int64_t size() const { return file_size; }
    int64_t position() const { return cursor; }

    // Moves the cursor; positions from 0 to size() are valid, others throw "bad stream cursor
    // position specified".
    void go(int64_t position);
    // Moves the cursor by n bytes, forward or back, with the same limits as go.
    void skip(int64_t n);
    // Reads n bytes at the cursor, crossing windows as needed. A read that would pass the end throws
    // "failed to read from file" and reads nothing.
    void read(void *buffer, int64_t n);
    uint8_t u8();
    uint16_t u16(); // little-endian, as are u32 and u64
    uint32_t u32();
    uint64_t u64();

  private:
    void load_window(int64_t position);

    int fd = -1;                     // -1 for a memory image
    const uint8_t *memory = nullptr; // the memory image, when fd is -1
    int64_t file_size = 0;
    int64_t cursor = 0;        // absolute position of the next byte to read
    int64_t window_start = 0;  // file position of window[0]
    int64_t window_length = 0; // valid bytes in window
    uint8_t window[window_size];
};

// Receives the function symbols a scanner finds, one call per symbol.
class pe_sink {
  public:
    virtual ~pe_sink();
    // name: the symbol's raw (mangled) name, valid only during the call; rva: its address relative
    // to the module's load address.
    virtual void on_symbol(const char *name, uint64_t rva) = 0;
};

// Turns mangled C++ names into readable ones, reusing one output buffer across calls.
class gnu_demangler {
  public:
    gnu_demangler();
    ~gnu_demangler();
    gnu_demangler(const gnu_demangler &) = delete;
    gnu_demangler &operator=(const gnu_demangler &) = delete;

    // The readable name, valid until the next call; null when name is not a mangled name. Throws
    // std::bad_alloc when the demangler runs out of memory.
    const char *demangle(const char *name);

  private:
    char *buffer;       // malloc'd; the demangler may realloc it
    size_t buffer_size; // 128 at first
};

// One function of a symbol table.
struct pe_symbol {
    uint64_t address;
    uint64_t name_offset; // where the name starts in the owner's name buffer
};

// A sink that keeps every symbol with its demangled name (or its raw name when it is not a mangled
// one), in the order they arrive.
class symbol_collector : public pe_sink {
  public:
    void on_symbol(const char *name, uint64_t rva) override;

    std::vector<pe_symbol> symbols;
    std::vector<char> names; // zero-terminated names, one after another
    // The most bytes names may hold; a symbol that would pass it throws file_error. Many symbols can
    // share one long name, so without a limit a small file could ask for memory without bound.
    uint64_t name_limit = UINT64_MAX;

  private:
    gnu_demangler demangler;
};

// Reports every function symbol of a PE executable's COFF symbol table to sink, with its RVA (section
// address + value). Throws file_error when the file is not a PE executable with COFF symbols or is
// malformed, and std::out_of_range when a symbol's name offset lies outside the string table.
void scan_mingw_pe_file(file &f, pe_sink &sink);

// The function symbols of one module, sorted by address, to name code addresses.
class pe_symtab {
  public:
    // Reads every function symbol of f with scan (which throws as it does) and places them at
    // module_base + their address. Throws file_error when the names would take more than 16 times the
    // file's size plus 1 MiB, far beyond what a real executable's names take.
    pe_symtab(uint64_t module_base, file &f, void (*scan)(file &, pe_sink &) = scan_mingw_pe_file);

    // The (demangled) name of the function containing address: the symbol with the highest address
    // not above it. Null for an address below every symbol. Lives as long as the table.
    const char *function_spanning(uint64_t address) const;

    const std::vector<pe_symbol> &sorted_symbols() const { return symbols; }
    const char *name_of(const pe_symbol &s) const { return names.data() + s.name_offset; }

  private:
    std::vector<pe_symbol> symbols;
    std::vector<char> names;
};
