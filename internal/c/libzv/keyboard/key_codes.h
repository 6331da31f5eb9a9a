// The runtime's key codes. Characters are 1 to 255 (code page 437); keys with a PC BIOS extended code n
// are n * 256; keys without one live in the 100000 range, keypad and lock pseudo-keys in the 200000
// range; a Unicode character without a code page 437 byte is key_unicode_base + its code point.
#pragma once

#include <cstdint>

// Two-byte codes: the extended code in the high byte.
constexpr uint32_t key_f1 = 0x3B00; // F1 to F10 are 0x3B00 to 0x4400
constexpr uint32_t key_f4 = 0x3E00;
constexpr uint32_t key_f10 = 0x4400;
constexpr uint32_t key_f11 = 0x8500;
constexpr uint32_t key_f12 = 0x8600;
constexpr uint32_t key_home = 0x4700;
constexpr uint32_t key_up = 0x4800;
constexpr uint32_t key_page_up = 0x4900;
constexpr uint32_t key_left = 0x4B00;
constexpr uint32_t key_centre = 0x4C00;
constexpr uint32_t key_right = 0x4D00;
constexpr uint32_t key_end = 0x4F00;
constexpr uint32_t key_down = 0x5000;
constexpr uint32_t key_page_down = 0x5100;
constexpr uint32_t key_insert = 0x5200;
constexpr uint32_t key_delete = 0x5300;

// Keys without a BIOS code.
constexpr uint32_t key_pause = 100019;
constexpr uint32_t key_keypad_0 = 100256;     // keypad 0 to 9 with Num Lock on: 100256 to 100265
constexpr uint32_t key_keypad_point = 100266; // keypad . / * - + Enter: 100266 to 100271
constexpr uint32_t key_keypad_enter = 100271;
constexpr uint32_t key_ctrl_close = 100296; // with Ctrl, asks to close; nothing here produces it
constexpr uint32_t key_num_lock = 100300;   // also held exactly while Num Lock is on
constexpr uint32_t key_caps_lock = 100301;  // also held exactly while Caps Lock is on
constexpr uint32_t key_scroll_lock = 100302;
constexpr uint32_t key_right_shift = 100303;
constexpr uint32_t key_left_shift = 100304;
constexpr uint32_t key_right_ctrl = 100305;
constexpr uint32_t key_left_ctrl = 100306;
constexpr uint32_t key_right_alt = 100307;
constexpr uint32_t key_left_alt = 100308;
constexpr uint32_t key_sysreq = 100317;
constexpr uint32_t key_break = 100318;

// Keypad keys with Num Lock off (Insert, End, Down, Page Down, Left, centre, Right, Home, Up, Page Up,
// Delete): 200000 to 200010.
constexpr uint32_t key_keypad_off_insert = 200000;
constexpr uint32_t key_keypad_off_delete = 200010;
// Pseudo-keys.
constexpr uint32_t key_scroll_lock_on = 200011; // held while Scroll Lock is on
constexpr uint32_t key_insert_mode_on = 200012; // held while Insert mode is on
constexpr uint32_t key_zero = 200013;           // a press or release reported with code 0

constexpr uint32_t key_unicode_base = 0x40000000;
