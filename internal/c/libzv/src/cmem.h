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

// The area; null before start-up allocates it. Owned by the program thread, except the tick count that
// the display loop writes.
extern uint8_t *cmem;

// Start-up: allocates the zeroed area.
void cmem_init();
// Start-up: an empty keyboard buffer (head and tail both at the first slot).
void cmem_init_bios_keyboard_buffer();
