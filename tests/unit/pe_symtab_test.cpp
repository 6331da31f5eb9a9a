// The buffered file reader, the COFF symbol-table reader (on the tiny.exe fixture and corrupt copies of
// it), name demangling and the address lookup of pe_symtab.
#include "libzv/src/logging/mingw/pe_symtab.h"
#include "tests/support/decoder_fixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using decoder_fixtures::read_bytes;

const std::string tiny_exe = std::string(ZV_FIXTURES) + "/pe/tiny.exe";
const std::string tiny_nm = std::string(ZV_FIXTURES) + "/pe/tiny.nm.txt";

// nm lists absolute addresses: the fixture's preferred load address, ImageBase (the PE32+ default for
// executables), plus the RVA the reader reports.
constexpr uint64_t image_base = 0x140000000;

uint32_t get32(const std::vector<uint8_t> &b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
void put16(std::vector<uint8_t> &b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    put16(b, at, uint16_t(v));
    put16(b, at + 2, uint16_t(v >> 16));
}

// A file in the test's temporary directory, removed when the test ends.
struct temp_file {
    std::string path;
    explicit temp_file(const std::vector<uint8_t> &bytes) {
        path = ::testing::TempDir() + "zv_pe_XXXXXX";
        int fd = mkstemp(path.data());
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        close(fd);
    }
    ~temp_file() { unlink(path.c_str()); }
};

struct recorded_symbol {
    std::string name;
    uint64_t address;
    bool operator==(const recorded_symbol &) const = default;
};
std::ostream &operator<<(std::ostream &os, const recorded_symbol &s) {
    return os << s.name << " @ 0x" << std::hex << s.address << std::dec;
}

struct recording_sink : pe_sink {
    std::vector<recorded_symbol> seen;
    void on_symbol(const char *name, uint64_t rva) override { seen.push_back({name, rva}); }
};

// The function symbols nm reported when the fixture was built, in address order, as RVAs.
std::vector<recorded_symbol> nm_functions() {
    std::ifstream in(tiny_nm);
    std::vector<recorded_symbol> out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string address, name;
        fields >> address >> name;
        out.push_back({name, std::stoull(address, nullptr, 16) - image_base});
    }
    return out;
}

// The readable names the table must give the fixture's functions.
const std::vector<std::pair<std::string, std::string>> readable_names = {
    {"plain_c_function", "plain_c_function"},
    {"_ZN2ns5twiceEi", "ns::twice(int)"},
    {"_ZN2ns1K1mEd", "ns::K::m(double)"},
    {"_ZL12local_helperi", "local_helper(int)"},
    {"entry", "entry"},
};

std::string readable(const std::string &raw) {
    for (const auto &[from, to] : readable_names)
        if (from == raw) return to;
    ADD_FAILURE() << "no readable name listed for " << raw;
    return raw;
}

TEST(PeSymtabFixture, NmListsTheFiveFunctionsAtTheFixturesImageBase) {
    std::vector<uint8_t> bytes = read_bytes(tiny_exe);
    ASSERT_GT(bytes.size(), 0x200u);
    // ImageBase: 8 bytes at offset 24 of a PE32+ optional header, which follows the 4-byte signature
    // and the 20-byte file header.
    size_t pe = get32(bytes, 60);
    uint64_t declared = get32(bytes, pe + 24 + 24) | uint64_t(get32(bytes, pe + 24 + 28)) << 32;
    EXPECT_EQ(declared, image_base);
    EXPECT_EQ(nm_functions().size(), readable_names.size());
}

TEST(PeSymtabFixture, ScannerReportsRawNamesAndRvasAsNmDoes) {
    file f(tiny_exe.c_str());
    recording_sink sink;
    scan_mingw_pe_file(f, sink);
    EXPECT_EQ(sink.seen, nm_functions()); // the fixture's symbol table is already in address order
}

TEST(PeSymtabFixture, TableNamesEveryFunctionAtItsAddressPlusTheModuleBase) {
    for (uint64_t base : {uint64_t(0), image_base, uint64_t(0x7ff6a0000000)}) {
        SCOPED_TRACE(base);
        file f(tiny_exe.c_str());
        pe_symtab table(base, f);
        std::vector<recorded_symbol> got, want;
        for (const pe_symbol &s : table.sorted_symbols()) got.push_back({table.name_of(s), s.address});
        for (const recorded_symbol &s : nm_functions()) want.push_back({readable(s.name), s.address + base});
        EXPECT_EQ(got, want);
        // An address inside each function names it; the last function spans everything above it.
        for (const recorded_symbol &s : want) {
            EXPECT_STREQ(table.function_spanning(s.address + 3), s.name.c_str());
        }
        EXPECT_EQ(table.function_spanning(want.front().address - 1), nullptr);
    }
}

// ---- corrupt copies of the fixture ----

// Where the fixture keeps the fields the corrupt cases patch.
struct pe_layout {
    size_t pe;           // the signature
    size_t symbol_table; // PointerToSymbolTable
    uint32_t symbol_count;
    size_t string_table; // its size field
    explicit pe_layout(const std::vector<uint8_t> &b)
        : pe(get32(b, 60)), symbol_table(get32(b, pe + 12)), symbol_count(get32(b, pe + 16)),
          string_table(symbol_table + 18 * size_t(symbol_count)) {}
    size_t symbol(size_t index) const { return symbol_table + 18 * index; }
};

struct corrupt_case {
    const char *what;
    std::function<void(std::vector<uint8_t> &, const pe_layout &)> patch;
    const char *message; // the file_error text; null for std::out_of_range
};

const corrupt_case corrupt_cases[] = {
    {"signature", [](auto &b, auto &at) { b[at.pe + 1] = 'X'; }, "file is not a Portable Executable"},
    {"signature offset beyond the end", [](auto &b, auto &) { put32(b, 60, 0x7fffffff); },
     "bad stream cursor position specified"},
    {"PointerToSymbolTable 0", [](auto &b, auto &at) { put32(b, at.pe + 12, 0); }, "no COFF symbols"},
    {"optional header magic", [](auto &b, auto &at) { put16(b, at.pe + 24, 0x107); },
     "magic number in optional header not recognized"},
    {"SizeOfOptionalHeader one short",
     [](auto &b, auto &at) { put16(b, at.pe + 20, uint16_t(b[at.pe + 20] - 1)); },
     "size of optional header did not match expectation"},
    {"data directory count past the end", [](auto &b, auto &at) { put32(b, at.pe + 24 + 108, 0xffffffff); },
     "bad stream cursor position specified"},
    {"string table size 3", [](auto &b, auto &at) { put32(b, at.string_table, 3); },
     "invalid size in COFF string table"},
    {"string table size 4 GiB", [](auto &b, auto &at) { put32(b, at.string_table, 0xffffffff); },
     "failed to read from file"},
    {"symbol count 2^32 - 1", [](auto &b, auto &at) { put32(b, at.pe + 16, 0xffffffff); },
     "bad stream cursor position specified"},
    {"aux count of the last symbol", [](auto &b, auto &at) { b[at.symbol(at.symbol_count - 1) + 17] = 1; },
     "Invalid aux. symbol count in COFF symbol"},
    {"truncated before the signature offset", [](auto &b, auto &) { b.erase(b.begin() + 40, b.end()); },
     "bad stream cursor position specified"},
    {"truncated inside the string table", [](auto &b, auto &) { b.erase(b.end() - 10, b.end()); },
     "failed to read from file"},
    // _ZN2ns5twiceEi, the first long name (symbol 4), pointing past the string table.
    {"name offset outside the string table",
     [](auto &b, auto &at) { put32(b, at.symbol(4) + 4, 0x00ffffff); }, nullptr},
};

TEST(PeSymtabCorrupt, EachFaultGivesItsError) {
    const std::vector<uint8_t> original = read_bytes(tiny_exe);
    const pe_layout at(original);
    ASSERT_GT(at.symbol_count, 5u);
    ASSERT_EQ(original[at.symbol(4) + 14], 0x20) << "symbol 4 should be a function";
    for (const corrupt_case &c : corrupt_cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = original;
        c.patch(bytes, at);
        temp_file tmp(bytes);
        recording_sink sink;
        try {
            file f(tmp.path.c_str());
            scan_mingw_pe_file(f, sink);
            ADD_FAILURE() << "no error";
        } catch (const file_error &e) {
            EXPECT_STREQ(e.what(), c.message ? c.message : "(std::out_of_range)");
        } catch (const std::out_of_range &) {
            EXPECT_EQ(c.message, nullptr) << "got std::out_of_range";
        }
    }
}

TEST(PeSymtabCorrupt, OpeningFailures) {
    try {
        file f((::testing::TempDir() + "zv_no_such_file.exe").c_str());
        ADD_FAILURE() << "opened a missing file";
    } catch (const file_error &e) {
        EXPECT_STREQ(e.what(), "failed to open file");
    }
    // The table passes the scanner's errors on.
    temp_file tmp({'M', 'Z'});
    file f(tmp.path.c_str());
    EXPECT_THROW(pe_symtab(0, f), file_error);
}

TEST(PeSymtabCorrupt, SymbolsOfUnknownSectionsAreLeftOut) {
    std::vector<uint8_t> bytes = read_bytes(tiny_exe);
    const pe_layout at(bytes);
    put16(bytes, at.symbol(2) + 12, 4); // plain_c_function in section 4 of 3
    put16(bytes, at.symbol(4) + 12, 0); // ns::twice in no section
    temp_file tmp(bytes);
    file f(tmp.path.c_str());
    recording_sink sink;
    scan_mingw_pe_file(f, sink);
    std::vector<recorded_symbol> want = nm_functions();
    want.erase(want.begin(), want.begin() + 2);
    EXPECT_EQ(sink.seen, want);
}

// ---- names ----

TEST(PeSymtabNames, CollectorKeepsDemangledOrRawNames) {
    const std::string long_id(150, 'a');
    const std::pair<std::string, std::string> cases[] = {
        {"_ZN2ns5twiceEi", "ns::twice(int)"},
        {"__ZN2ns5twiceEi", "ns::twice(int)"}, // a target's extra underscore
        {"_Z" + std::to_string(long_id.size()) + long_id + "v", long_id + "()"}, // outgrows 128 bytes
        {"_ZL12local_helperi", "local_helper(int)"},
        {"plain_c_function", "plain_c_function"},
        {"_start", "_start"},
        {"_", "_"},
        {"", ""},
    };
    symbol_collector c;
    for (size_t i = 0; i < std::size(cases); i++) c.on_symbol(cases[i].first.c_str(), 100 + i);
    ASSERT_EQ(c.symbols.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); i++) {
        EXPECT_EQ(c.symbols[i].address, 100 + i);
        EXPECT_STREQ(c.names.data() + c.symbols[i].name_offset, cases[i].second.c_str());
    }
}

TEST(PeSymtabNames, NameBufferHasALimit) {
    symbol_collector c;
    c.name_limit = 10;
    c.on_symbol("abcd", 1);
    c.on_symbol("efgh", 2); // exactly full
    EXPECT_THROW(c.on_symbol("", 3), file_error);
    EXPECT_EQ(c.names.size(), 10u);

    // Many symbols sharing one long name: the table stops long before the memory they ask for.
    file f(tiny_exe.c_str());
    auto repeat_long_name = [](file &, pe_sink &sink) {
        const std::string name(1000, 'x');
        for (int i = 0; i < 100000; i++) sink.on_symbol(name.c_str(), uint64_t(i));
    };
    EXPECT_THROW(pe_symtab(0, f, repeat_long_name), file_error);
}

TEST(PeSymtabNamesDeathTest, NullNameIsAnInternalFault) {
    symbol_collector c;
    EXPECT_DEATH(c.on_symbol(nullptr, 1), "symname");
}

// ---- address lookup ----

// Reports a fixed set of functions out of order, in place of a scanner.
void scan_fixed(file &, pe_sink &sink) {
    sink.on_symbol("third", 0x300);
    sink.on_symbol("first", 0x100);
    sink.on_symbol("second", 0x200);
}

TEST(PeSymtabLookup, FunctionSpanningAnAddress) {
    file f(tiny_exe.c_str());
    const uint64_t base = 0x10000;
    pe_symtab table(base, f, scan_fixed);
    const std::pair<uint64_t, const char *> cases[] = {
        {0, nullptr},
        {base + 0xff, nullptr}, // below every symbol
        {base + 0x100, "first"},
        {base + 0x101, "first"},
        {base + 0x1ff, "first"},
        {base + 0x200, "second"},
        {base + 0x2ff, "second"},
        {base + 0x300, "third"},
        {UINT64_MAX, "third"}, // sizes play no part: the last function spans everything above it
    };
    for (const auto &[address, name] : cases) {
        SCOPED_TRACE(address);
        if (name) {
            EXPECT_STREQ(table.function_spanning(address), name);
        } else {
            EXPECT_EQ(table.function_spanning(address), nullptr);
        }
    }
}

TEST(PeSymtabLookup, EmptyTableNamesNothing) {
    file f(tiny_exe.c_str());
    pe_symtab table(0, f, [](file &, pe_sink &) {});
    EXPECT_EQ(table.function_spanning(0), nullptr);
    EXPECT_EQ(table.function_spanning(UINT64_MAX), nullptr);
}

// ---- the buffered reader ----

// 20,000 bytes: windows at 0, 8192 and 16384, the last one partial. No byte equals its neighbour.
std::vector<uint8_t> window_test_bytes() {
    std::vector<uint8_t> b(20000);
    for (size_t i = 0; i < b.size(); i++) b[i] = uint8_t(i * 7 + i / 251);
    return b;
}

void expect_bad_cursor(const std::function<void()> &step) {
    try {
        step();
        ADD_FAILURE() << "no error";
    } catch (const file_error &e) {
        EXPECT_STREQ(e.what(), "bad stream cursor position specified");
    }
}

// The same checks on a file opened by name and on a memory image of it.
struct FileWindowTest : ::testing::TestWithParam<bool> {
    const std::vector<uint8_t> bytes = window_test_bytes();
    temp_file tmp{bytes};
    std::unique_ptr<file> open() {
        return GetParam() ? std::make_unique<file>(tmp.path.c_str())
                          : std::make_unique<file>(bytes.data(), bytes.size());
    }
    std::vector<uint8_t> expected(size_t at, size_t n) {
        return {bytes.begin() + at, bytes.begin() + at + n};
    }
};

TEST_P(FileWindowTest, ReadsCrossWindowsAndGoMovesBothWays) {
    auto f = open();
    EXPECT_EQ(f->size(), int64_t(bytes.size()));
    const std::pair<int64_t, int64_t> reads[] = {
        {8150, 100},   // across the first boundary
        {10, 20},      // back into the first window
        {8192, 1},     // the second window's first byte
        {8191, 1},     // the first window's last byte
        {16000, 4000}, // across the second boundary to the end
        {0, 20000},    // the whole file in one read
        {19999, 1},    {100, 0},
    };
    for (const auto &[at, n] : reads) {
        SCOPED_TRACE(at);
        std::vector<uint8_t> got(static_cast<size_t>(n));
        f->go(at);
        f->read(got.data(), n);
        EXPECT_EQ(got, expected(size_t(at), size_t(n)));
        EXPECT_EQ(f->position(), at + n);
    }
}

TEST_P(FileWindowTest, LittleEndianValuesAcrossABoundary) {
    auto f = open();
    auto le = [&](size_t at, int n) {
        uint64_t v = 0;
        for (int i = n - 1; i >= 0; i--) v = v << 8 | bytes[at + size_t(i)];
        return v;
    };
    f->go(8191);
    EXPECT_EQ(f->u16(), le(8191, 2));
    f->go(8190);
    EXPECT_EQ(f->u32(), le(8190, 4));
    f->go(8188);
    EXPECT_EQ(f->u64(), le(8188, 8));
    f->go(8191);
    EXPECT_EQ(f->u8(), le(8191, 1));
    EXPECT_EQ(f->u8(), le(8192, 1));
}

TEST_P(FileWindowTest, SkipGoAndReadStayInsideTheFile) {
    auto f = open();
    f->go(0);
    expect_bad_cursor([&] { f->skip(-1); });
    f->skip(20000);
    EXPECT_EQ(f->position(), 20000);
    expect_bad_cursor([&] { f->skip(1); });
    f->skip(-20000);
    EXPECT_EQ(f->position(), 0);
    f->skip(8200);
    f->skip(-9);
    EXPECT_EQ(f->u8(), bytes[8191]);
    expect_bad_cursor([&] { f->skip(INT64_MAX); });
    expect_bad_cursor([&] { f->skip(INT64_MIN); });
    expect_bad_cursor([&] { f->go(20001); });
    expect_bad_cursor([&] { f->go(-1); });
    f->go(20000); // the end itself is a valid position
    uint8_t b[2];
    EXPECT_THROW(f->read(b, 1), file_error);
    f->go(19999);
    EXPECT_THROW(f->read(b, 2), file_error);
    EXPECT_EQ(f->position(), 19999) << "a failed read moves nothing";
    EXPECT_EQ(f->u8(), bytes[19999]);
}

INSTANTIATE_TEST_SUITE_P(OpenedAndInMemory, FileWindowTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Opened" : "InMemory"; });

TEST(FileReader, EmptyFileHasOnlyPositionZero) {
    temp_file tmp({});
    file opened(tmp.path.c_str());
    file in_memory(nullptr, 0);
    for (file *f : {&opened, &in_memory}) {
        EXPECT_EQ(f->size(), 0);
        f->go(0);
        expect_bad_cursor([&] { f->go(1); });
        EXPECT_THROW(f->u8(), file_error);
    }
}

} // namespace
