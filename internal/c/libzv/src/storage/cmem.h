// The emulated conventional memory: one zeroed 1,114,099-byte area holding the PC's BIOS data area at
// its usual offsets.
#pragma once

#include <cstdint>

constexpr int64_t cmem_size = 0x10FFF3;

// BIOS data area offsets.
constexpr int64_t bios_keyboard_head = 0x41A;  // 16-bit offset of the next key to read
constexpr int64_t bios_keyboard_tail = 0x41C;  // 16-bit offset of the next free slot
constexpr int64_t bios_keyboard_slots = 0x41E; // 16 two-byte slots up to 0x43D
constexpr int64_t bios_timer_ticks = 0x46C;    // 24-bit tick count kept by the display loop

// The 64 KiB data block starts here; conventional-memory strings live in it from offset 256 upward.
constexpr int64_t dblock_offset = 1280;
// Above the data block: the static area, and the dynamic area below 640 KiB.
constexpr int64_t cmem_static_offset = 66816;
constexpr int64_t cmem_dynamic_top_offset = 655360;

// The area; null before start-up allocates it. Owned by the program thread, except the tick count that
// the display loop writes.
extern uint8_t *cmem;
// cmem + dblock_offset.
extern uint8_t *dblock;
// Top of the stack of 4-byte length/offset pairs that grows down from the end of the data block (an
// offset within it): 65,536 empty, 65,528 once start-up has reserved nothingvalue.
extern uint32_t cmem_sp;
// Eight zero bytes at the top of the data block.
extern uint8_t *nothingvalue;

// Start-up: allocates the zeroed area, places the data block and reserves nothingvalue.
void cmem_init();
// Start-up: an empty keyboard buffer (head and tail both at the first slot).
void cmem_init_bios_keyboard_buffer();
