// String descriptors. A string is a byte string with an explicit length, held by a `zvs` descriptor
// whose characters live in the string heap, in the conventional-memory string area, in program text
// (literals, read-only) or in a variable's own memory (fixed-length). Operations that produce strings
// return temporaries, released by zvs_cleanup_temps at the end of the statement; an operation given a
// temporary argument disposes of it (reuses it as its result, or releases it) unless said otherwise.
// Program thread only: nothing here is locked.
#pragma once

#include <cstdint>
#include <string>

struct zvs {
    uint8_t *chars;            // first character; not zero-terminated
    int32_t length;            // never negative
    uint8_t is_cmem;           // characters live in the conventional-memory string area
    uint16_t *cmem_slot;       // a permanent conventional-memory string's length/offset pair, else null
    uint16_t cmem_slot_offset; // that pair's offset within the data block
    uint32_t list_index;       // position in the heap list, or in the conventional-memory list
    uint8_t is_temp;           // a temporary
    uint32_t temp_index;       // slot in the temporary list; 0: not registered
    uint8_t is_fixed;          // fixed length over memory a variable owns
    uint8_t is_readonly;       // characters of program text, never written
    void *field_link;          // binding to a file-record field; null when none
};

// The temporary list's next free slot: a routine records it as its mark on entry.
extern uint32_t zvs_tmp_list_nexti;
extern uint32_t zvs_tmp_list_lasti;
// Permanent conventional-memory strings made at start-up: "" and " ".
extern zvs *nothingstring;
extern zvs *singlespace;

// Start-up: the descriptor pool, the lists and the 1 MiB string heap. Then nothingstring and
// singlespace (which need conventional memory) with strings_init_constants.
void strings_init();
void strings_init_constants();

zvs *zvs_new(int32_t length, uint8_t is_temporary);
zvs *zvs_new_txt(const char *text);
zvs *zvs_new_txt_len(const char *text, int32_t length);
zvs *zvs_new_fixed(uint8_t *memory, int32_t length, uint8_t is_temporary);
zvs *zvs_new_cmem(int32_t length, uint8_t is_temporary);
void zvs_maketmp(zvs *s);
zvs *zvs_set(zvs *destination, zvs *source);
zvs *zvs_add(zvs *left, zvs *right);
void zvs_free(zvs *s);
// Releases every temporary registered at index mark or above; returns value unchanged.
int32_t zvs_cleanup_temps(uint32_t mark, int32_t value);
// The least a file-record binding needs: no file records exist, so there is nothing to unbind.
void field_free(zvs *s);

zvs *zvs_left(zvs *s, int32_t count);
zvs *zvs_right(zvs *s, int32_t count);
zvs *func_mid(zvs *s, int32_t start, int32_t count, int32_t passed);
zvs *zvs_ltrim(zvs *s);
zvs *zvs_rtrim(zvs *s);
zvs *zvs__trim(zvs *s);
zvs *zvs_ucase(zvs *s);
zvs *zvs_lcase(zvs *s);
zvs *func_chr(int32_t code);
zvs *func_space(int32_t count);
zvs *func_string(int32_t count, int32_t code);

// These leave temporary arguments registered (the statement's cleanup releases them).
int32_t zvs_asc(zvs *s);
int32_t zvs_asc(zvs *s, int32_t position);
int32_t zvs_equal(zvs *left, zvs *right);
int32_t zvs_notequal(zvs *left, zvs *right);
int32_t zvs_lessthan(zvs *left, zvs *right);
int32_t zvs_greaterthan(zvs *left, zvs *right);
int32_t zvs_lessorequal(zvs *left, zvs *right);
int32_t zvs_greaterorequal(zvs *left, zvs *right);
int32_t func__str_compare(zvs *left, zvs *right);
int32_t func__str_nc_compare(zvs *left, zvs *right);
int32_t func_instr(int32_t start, zvs *s, zvs *search, int32_t passed);
int32_t func__instrrev(int32_t start, zvs *s, zvs *search, int32_t passed);
void sub_mid(zvs *destination, int32_t start, int32_t count, zvs *source, int32_t passed);
void sub_lset(zvs *destination, zvs *source);
void sub_rset(zvs *destination, zvs *source);
void swap_string(zvs *a, zvs *b);

// Tests: "" when the heap, the conventional-memory area and the lists are consistent (strings in
// address order without overlaps, entries pointing back, pairs current), else what is wrong.
std::string strings_check_integrity();
// Tests only: frees every string, list and the heap and starts afresh, as at start-up.
void strings_reset_for_tests();
