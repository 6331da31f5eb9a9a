#include "libzv/src/errors/error_handle.h"
#include "libzv/src/storage/cmem.h"
#include "libzv/src/strings/zvs.h"
#include "tests/support/fresh_strings.h"
#include "tests/support/zvs_differential.h"

#include <gtest/gtest.h>

#include <malloc.h> // mallinfo2, glibc's heap statistics
#include <random>

namespace {

using zvs_differential::text_of;

// The two helpers give the two kinds of operand: lit makes a temporary, which a call may change or
// use up, while var assigns one to a new string that has to outlive the calls it is passed to.
struct Strings : FreshStrings {
    static zvs *lit(const char *t) { return zvs_new_txt(t); }
    static zvs *var(const char *t) { return zvs_set(zvs_new(0, 0), zvs_new_txt(t)); }
};

TEST_F(Strings, StartUpStringsLiveInConventionalMemory) {
    EXPECT_EQ(text_of(nothingstring), "");
    EXPECT_EQ(text_of(singlespace), " ");
    EXPECT_TRUE(singlespace->is_cmem);
    ASSERT_NE(singlespace->cmem_slot, nullptr);
    EXPECT_EQ(singlespace->cmem_slot[0], 1);                                     // its length
    EXPECT_EQ(singlespace->cmem_slot[1], uint16_t(singlespace->chars - dblock)); // its offset
}

TEST_F(Strings, AssignmentCopiesLiteralsAndTakesOverTemporaries) {
    zvs *v = zvs_new(0, 0);
    const char *text = "hello";
    zvs_set(v, lit(text));
    EXPECT_EQ(text_of(v), "hello");
    // The literal's bytes belong to the program, so v needs its own copy; sharing them would let a
    // later in-place write reach the literal.
    EXPECT_NE(v->chars, reinterpret_cast<const uint8_t *>(text));
    EXPECT_EQ(zvs_tmp_list_nexti, mark); // the literal was released

    // Shorter and then longer than what v held before. The buffer's address is saved first because
    // the assignment releases t, and finding it in v afterwards shows the characters were handed
    // over and not copied.
    for (int32_t length : {2, 10, 1000}) { // whatever the two lengths are
        zvs *t = func_string(length, 'q');
        uint8_t *its_chars = t->chars;
        zvs_set(v, t);
        EXPECT_EQ(v->chars, its_chars);
        EXPECT_EQ(v->length, length);
        EXPECT_EQ(zvs_tmp_list_nexti, mark);
    }
}

TEST_F(Strings, FixedLengthDestinationPadsOrCuts) {
    uint8_t memory[5];
    // The string lies over the caller's five bytes, so its length stays 5: short text is padded
    // with spaces and long text is cut.
    zvs *f = zvs_new_fixed(memory, 5, 0);
    zvs_set(f, lit("ab"));
    EXPECT_EQ(text_of(f), "ab   ");
    zvs_set(f, lit("1234567"));
    EXPECT_EQ(text_of(f), "12345");
}

// Positions count from 1, and those before the first character still use up the count: start 0
// with count 3 covers 0, 1 and 2 and so yields two characters. With passed at 0 the count is
// ignored and the rest is returned. The INT32 cases would overflow if start and count were added
// in 32 bits.
TEST_F(Strings, Substrings) {
    zvs *quoted = var("\"x.png\"");
    zvs *five = var("abcde");
    struct {
        zvs *s;
        int32_t start, count, passed;
        const char *result;
    } cases[] = {
        {quoted, 2, 5, 1, "x.png"}, {quoted, 0, 3, 1, "\"x"},        {five, 10, 1, 1, ""},
        {five, 3, 0, 0, "cde"},     {five, -5, 0, 0, "abcde"},       {five, 2, 100, 1, "bcde"},
        {five, 1, 0, 1, ""},        {five, 2, INT32_MAX, 1, "bcde"}, {five, INT32_MIN, INT32_MAX, 1, ""},
    };
    for (auto &c : cases)
        EXPECT_EQ(text_of(func_mid(c.s, c.start, c.count, c.passed)), c.result)
            << c.start << "," << c.count << "," << c.passed;
    EXPECT_EQ(text_of(zvs_left(five, -1)), "");
    EXPECT_EQ(text_of(zvs_right(five, -1)), "");
    EXPECT_EQ(text_of(zvs_right(five, 2)), "de");
    EXPECT_EQ(zvs_left(five, 99), five); // the whole string: the argument itself
    EXPECT_EQ(text_of(five), "abcde");   // a variable is never narrowed
}

TEST_F(Strings, TemporariesAreNarrowedInPlace) {
    zvs *t = func_string(10, 'z');
    uint8_t *chars = t->chars;
    // The first six characters are kept, then the last two of those, so the result begins 4 bytes
    // into the same buffer and no new string is made.
    zvs *r = zvs_right(zvs_left(t, 6), 2);
    EXPECT_EQ(r, t);
    EXPECT_EQ(r->chars, chars + 4);
    EXPECT_EQ(text_of(zvs_ucase(r)), "ZZ");
    EXPECT_EQ(zvs_ucase(r), t);
}

TEST_F(Strings, TrimsAndCase) {
    struct {
        const char *in, *ltrim, *rtrim, *trim;
    } cases[] = {{"   ", "", "", ""},
                 {"\tx\t", "\tx\t", "\tx\t", "\tx\t"},
                 {"  a b  ", "a b  ", "  a b", "a b"},
                 {"", "", "", ""}};
    // Each call gets a new literal because trimming may narrow a temporary in place. Only spaces
    // are removed; tabs stay.
    for (auto &c : cases) {
        EXPECT_EQ(text_of(zvs_ltrim(lit(c.in))), c.ltrim);
        EXPECT_EQ(text_of(zvs_rtrim(lit(c.in))), c.rtrim);
        EXPECT_EQ(text_of(zvs__trim(lit(c.in))), c.trim);
    }
    // Only the ASCII letters change case; bytes from 0x80 up pass through unaltered.
    EXPECT_EQ(text_of(zvs_ucase(lit("abc-XYZ \x81\xe9"))), "ABC-XYZ \x81\xe9");
    EXPECT_EQ(text_of(zvs_lcase(lit("abc-XYZ \x81\xc9"))), "abc-xyz \x81\xc9");
}

TEST_F(Strings, CharacterCodes) {
    EXPECT_EQ(text_of(func_chr(34)), "\"");
    // A zero byte is a character like the rest, so the length is 1 and not 0.
    EXPECT_EQ(func_chr(0)->length, 1);
    for (int32_t bad : {256, -1}) {
        // Cleared on each round, so that the second bad code has to raise its own error.
        clear_error();
        EXPECT_EQ(func_chr(bad)->length, 0);
        EXPECT_EQ(new_error.load(), 5);
    }
    clear_error();
    EXPECT_EQ(zvs_asc(lit("")), 0);
    EXPECT_EQ(new_error.load(), 5);
    clear_error();
    zvs *s = lit("AB\xc8");
    EXPECT_EQ(zvs_asc(s), 65);
    // Bytes are read unsigned, so 0xC8 gives 200 and not -56. The string has three characters,
    // which makes position 4 an error.
    EXPECT_EQ(zvs_asc(s, 3), 200);
    EXPECT_EQ(zvs_asc(s, 4), 0);
    EXPECT_EQ(new_error.load(), 5);
    clear_error();
    EXPECT_EQ(text_of(func_space(3)), "   ");
    EXPECT_EQ(text_of(func_string(2, 0x141)), "AA"); // the low byte of the code
    EXPECT_EQ(func_space(-4)->length, 0);
}

TEST_F(Strings, Comparisons) {
    struct {
        const char *l, *r;
        int32_t three_way;
    } cases[] = {{"", "", 0},   {"abc", "abcd", -1}, {"b", "abc", 1},    {"\xc8", "A", 1},
                 {"", "a", -1}, {"a", "", 1},        {"same", "same", 0}};
    // True is -1 and false is 0. Bytes compare unsigned, so 0xC8 sorts above "A", and a string
    // sorts after its own prefix.
    for (auto &c : cases) {
        zvs *l = lit(c.l), *r = lit(c.r);
        SCOPED_TRACE(std::string(c.l) + " vs " + c.r);
        EXPECT_EQ(func__str_compare(l, r), c.three_way);
        EXPECT_EQ(zvs_equal(l, r), c.three_way == 0 ? -1 : 0);
        EXPECT_EQ(zvs_notequal(l, r), c.three_way != 0 ? -1 : 0);
        EXPECT_EQ(zvs_lessthan(l, r), c.three_way < 0 ? -1 : 0);
        EXPECT_EQ(zvs_greaterthan(l, r), c.three_way > 0 ? -1 : 0);
        EXPECT_EQ(zvs_lessorequal(l, r), c.three_way <= 0 ? -1 : 0);
        EXPECT_EQ(zvs_greaterorequal(l, r), c.three_way >= 0 ? -1 : 0);
    }
    EXPECT_EQ(func__str_nc_compare(lit("ABC"), lit("abc")), 0);
    // The result shows that letters are folded to lower case: '[' is 91, below 'a' at 97 but above
    // 'A' at 65.
    EXPECT_EQ(func__str_nc_compare(lit("[a"), lit("A")), -1); // '[' sorts after 'A' but before 'a'
}

TEST_F(Strings, Searching) {
    zvs *s = lit("abcabc"), *bc = lit("bc"), *none = lit("");
    struct {
        int32_t start, passed, instr, instrrev;
    } cases[] = {{0, 0, 2, 5}, {3, 1, 5, 2}, {5, 1, 5, 5}, {6, 1, 0, 5}, {7, 1, 0, 5}};
    // "bc" stands at 2 and 5. From 3, the forward search finds 5 and the backward one finds 2. A
    // start of 7, past the end, finds nothing forward but still 5 backward.
    for (auto &c : cases) {
        EXPECT_EQ(func_instr(c.start, s, bc, c.passed), c.instr) << c.start;
        EXPECT_EQ(func__instrrev(c.start, s, bc, c.passed), c.instrrev) << c.start;
    }
    EXPECT_EQ(func_instr(0, s, none, 0), 1);
    EXPECT_EQ(func_instr(0, none, bc, 0), 0);
    EXPECT_EQ(func__instrrev(0, none, bc, 0), 0);
    // The same 0 that was ignored above is an error once it is marked as passed.
    EXPECT_EQ(func_instr(0, s, bc, 1), 0);
    EXPECT_EQ(new_error.load(), 5);
}

TEST_F(Strings, StatementsThatWriteInPlace) {
    zvs *v = var("abcdef");
    // The count of 0 is marked as not given, so all three characters are written.
    sub_mid(v, 2, 0, lit("XYZ"), 0);
    EXPECT_EQ(text_of(v), "aXYZef");
    sub_mid(v, 5, 9, lit("12345"), 1);
    EXPECT_EQ(text_of(v), "aXYZ12"); // never longer
    sub_mid(v, 1, 1, lit("Q"), 1);
    EXPECT_EQ(text_of(v), "QXYZ12");
    sub_lset(v, lit("ab"));
    EXPECT_EQ(text_of(v), "ab    ");
    sub_rset(v, lit("ab"));
    EXPECT_EQ(text_of(v), "    ab");
    // Text too long for the target keeps its left end even when right-aligned: "123456", not
    // "234567".
    sub_rset(v, lit("1234567"));
    EXPECT_EQ(text_of(v), "123456");
    sub_mid(v, 0, 1, lit("x"), 1);
    EXPECT_EQ(new_error.load(), 5);
    sub_mid(v, 1, 1, lit("x"), 1); // nothing while an error is pending
    EXPECT_EQ(text_of(v), "123456");
    clear_error();
    // The shared empty string has no room to write in, so the call must leave it alone and raise
    // no error.
    sub_mid(nothingstring, 1, 1, lit("x"), 1);
    EXPECT_EQ(nothingstring->length, 0);
    EXPECT_FALSE(error_pending());

    zvs *a = var("first"), *b = var("second value");
    swap_string(a, b);
    EXPECT_EQ(text_of(a), "second value");
    EXPECT_EQ(text_of(b), "first");
}

TEST_F(Strings, ConcatenationWithAnEmptyOperandReturnsTheOther) {
    zvs *x = var("x");
    // The other operand itself comes back, even when it is a variable, so the caller may be
    // holding x and not a copy.
    EXPECT_EQ(zvs_add(x, zvs_new(0, 1)), x);
    zvs *t = func_string(2, 'y');
    EXPECT_EQ(zvs_add(lit(""), t), t);
    EXPECT_EQ(text_of(zvs_add(lit("ab"), lit("cd"))), "abcd");
}

TEST_F(Strings, SeventyThousandTemporariesGrowTheListOnceAndGoInReverse) {
    std::vector<zvs *> made;
    // The mask keeps the codes within 0 to 255; a larger one would raise an error.
    for (int i = 0; i < 70000; i++) made.push_back(func_chr(i & 0xFF));
    EXPECT_EQ(zvs_tmp_list_lasti, 131070u); // room for 131,071 entries
    zvs_cleanup_temps(mark, 0);
    EXPECT_EQ(zvs_tmp_list_nexti, mark);
    // Released last-made first, so the first made is on top of the released stack.
    EXPECT_EQ(zvs_new(0, 1), made.front());
}

TEST_F(Strings, ConventionalMemoryStringsGrowCompactAndKeepTheirPairs) {
    zvs *a = zvs_new_cmem(0, 0), *b = zvs_new_cmem(0, 0);
    std::string expect_a, expect_b;
    // The lengths rise and fall back, so both strings are resized again and again. The first alone
    // takes 275,000 bytes in all, more than a 16-bit offset can reach, so space has to be reused.
    for (int i = 0; i < 200; i++) {
        expect_a = std::string(size_t(i * 50 % 3000), char('a' + i % 26));
        expect_b = std::string(size_t(i * 70 % 2500), char('A' + i % 26));
        zvs_set(a, func_string(int32_t(expect_a.size()), expect_a.empty() ? 0 : expect_a[0]));
        zvs_set(b, lit(expect_b.c_str()));
        zvs_cleanup_temps(mark, 0);
        ASSERT_EQ(text_of(a), expect_a);
        ASSERT_EQ(text_of(b), expect_b);
        // Both pairs are checked after every round, since making room for one string may move the
        // other, whose stored offset must then follow.
        for (zvs *s : {a, b}) {
            ASSERT_EQ(s->cmem_slot[0], uint16_t(s->length));
            ASSERT_EQ(s->cmem_slot[1], uint16_t(s->chars - dblock));
        }
    }
    EXPECT_EQ(text_of(singlespace), " ");
}

TEST_F(Strings, DifferentialAgainstPlainStrings) {
    std::mt19937 random(20261214);
    std::vector<uint8_t> bytes(400000);
    for (auto &b : bytes) b = uint8_t(random());
    zvs_differential::byte_source in{bytes.data(), bytes.size()};
    zvs_differential::driver d;
    for (int step = 0; !in.done(); step++) {
        std::string difference = d.step(in);
        ASSERT_EQ(difference, "") << "after statement " << step;
    }
    d.release();
}

// The fuzz target keeps its variables from one input to the next, so a statement that joins a variable
// to itself, met input after input, would double it without end: the driver stops at its longest value.
TEST_F(Strings, DifferentialDriverStopsDoublingAtItsLongestValue) {
    // Each choice is three bytes. A$ = STRING$(1000, "A"), then A$ = A$ + A$ + CHR$(66) fourteen times:
    // 16 MB without the bound.
    std::vector<uint8_t> bytes = {0, 0, 9, 0, 0, 0, 0, 3, 232, 0, 0, 0};
    const uint8_t doubling[] = {0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 3, 0, 0, 1,
                                0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 66};
    for (int i = 0; i < 14; i++) bytes.insert(bytes.end(), std::begin(doubling), std::end(doubling));
    zvs_differential::byte_source in{bytes.data(), bytes.size()};
    zvs_differential::driver d;
    for (int step = 0; !in.done(); step++) {
        ASSERT_EQ(d.step(in), "") << "after statement " << step;
        ASSERT_LE(d.model_of(0).size(), zvs_differential::longest_value) << "after statement " << step;
    }
    EXPECT_EQ(d.model_of(0).size(), zvs_differential::longest_value);
    EXPECT_EQ(d.model_of(0).substr(0, 2001), std::string(1000, 'A') + std::string(1000, 'A') + "B");
    d.release();
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST_F(Strings, SteadyStateStatementsAllocateNothing) {
    zvs *v = var("");
    auto statement = [&] {
        zvs_set(v, zvs_add(zvs_add(lit("Path: "), zvs__trim(func_mid(lit("  \"a b.png\"  "), 2, 13, 1))),
                           func_chr(33)));
        zvs_cleanup_temps(mark, 0);
    };
    for (int i = 0; i < 1000; i++) statement(); // warm up: the heap reaches its working size
    size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 100000; i++) statement();
    EXPECT_EQ(mallinfo2().uordblks, before);
    EXPECT_EQ(text_of(v), "Path: \"a b.png\"!");
}
#endif

} // namespace
