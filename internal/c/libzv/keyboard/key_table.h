// The key translation table: for each key, its PC/AT scan code and the codes the PC keyboard BIOS puts
// in its buffer for the plain key and with each modifier (US layout).
#pragma once

#include <cstdint>

// Rows 0 to 255: character codes; 256 to 511: two-byte codes (row = high byte + 256); 512 to 527: the
// sixteen keypad keys (keypad 0 to 9, . / * - + Enter).
constexpr int key_table_rows = 528;
constexpr int key_row_two_byte = 256;
constexpr int key_row_keypad = 512;

// Columns. A BIOS code below 256 is a character; otherwise its high byte is an extended code; 0 means the
// combination puts nothing in the buffer.
enum key_table_column : int {
    key_col_identity = 0, // the lower-case letter for letters, else the row's code
    key_col_scan = 1,     // PC/AT set-1 scan code, 0 when no key types it
    key_col_plain = 2,
    key_col_shift = 3,
    key_col_ctrl = 4,
    key_col_alt = 5,
    key_col_keypad_numlock = 6, // keypad key with Num Lock on; columns 7 and 8 are always 0
    key_col_keypad_numlock_shift = 9,
};

extern const uint32_t key_table[key_table_rows][10];
