// Key intake: every key press and release becomes a runtime key code and is recorded in the held-key
// list, the key-hit ring, the emulated BIOS keyboard buffer and flag bytes in cmem, the keyboard-port
// scan-code queue and sleep_break. A few combinations act here instead: Alt+Enter cycles full screen,
// Pause suspends the program, Break, Ctrl+Scroll Lock and Alt+F4 ask it to close.
//
// Threads: presses and releases come from the window thread (callbacks) and the display loop (lock
// sync); one lock inside makes them one producer. The program thread reads (key_wait.h) without taking
// it, except to empty the buffers.
#pragma once

#include <atomic>
#include <cstdint>

// ---- the key-hit ring ----

constexpr int32_t keyhit_size = 8192;
constexpr int32_t keyhit_mask = keyhit_size - 1;
// Every press and release: the low 32 bits the code as a signed value (negated for a release), the high
// 32 bits 1 when the key was a keypad key. Empty when the indices are equal; a push into a full ring
// drops the oldest entry, so at most 8191 wait. Key intake stores an entry, then publishes it by
// advancing keyhit_nextfree (release); the program thread advances keyhit_next, which key intake also
// advances (compare-exchange on both sides) to drop the oldest.
extern std::atomic<int64_t> keyhit[keyhit_size];
extern std::atomic<int32_t> keyhit_next, keyhit_nextfree;

// Takes the oldest entry into *entry; false when the ring is empty. Program thread.
bool keyhit_take(int64_t *entry);

// ---- the held-key list ----

// The codes down now, each at most once. Guarded by a mutex inside key_intake.cpp (the window thread and
// the display loop change it, the program thread reads it, and growing it moves it): read it only
// through the functions below. The capacity grows by one entry when full and never shrinks, so it is
// bounded by the number of distinct codes ever held at once.
extern int32_t keyheld_size;

// 1 when code is held, else 0; a main-keyboard code also answers for its keypad twin (13 for keypad
// Enter, '0' for keypad 0 with Num Lock on, Insert 0x5200 for keypad Insert with Num Lock off...).
int32_t keyheld(uint32_t code);
void keyheld_add(uint32_t code);
void keyheld_remove(uint32_t code);
// The number of codes held now.
int32_t keyheld_count();

// ---- release mask ----

// Releases swallowed once each: event traps enter the codes they took, so their release is not
// reported either. This runtime has no traps, so the mask stays empty. Guarded by the intake lock.
extern uint32_t keyup_mask[256];
extern int32_t keyup_mask_last; // highest entry in use, -1 when none

// ---- keyboard-port scan-code queue ----

// Make codes (the scan code) and break codes (scan code + 0x80), oldest first; 256 at most, the oldest
// dropped first. Key intake writes under its lock; port reads would read them.
extern uint8_t port60h_event[256];
extern std::atomic<int32_t> port60h_events;

// The queued values, oldest first, into out (256 bytes); returns how many. Any thread.
int32_t port60h_copy(uint8_t *out);
void scancodedown(int32_t scan);
void scancodeup(int32_t scan);

// ---- flags ----

// 1 after any key press, whatever the key did. Key intake sets it; the key wait clears and polls it.
extern std::atomic<int32_t> sleep_break;
// Program thread: sleeps ms milliseconds, or less when a key press sets sleep_break meanwhile.
void sleep_break_nap(int64_t ms);
// Bit 0 set while the program is paused (Pause, or Ctrl+Num Lock); the next key press clears it. Key
// intake writes; the statement-boundary check waits while it is set.
extern std::atomic<uint8_t> suspend_program;

// ---- presses and releases ----

void keydown(uint32_t code);
void keyup(uint32_t code);
// The same operations under the names their callers use.
inline void keydown_ascii(uint32_t code) {
    keydown(code);
}
inline void keydown_vk(uint32_t code) {
    keydown(code);
}
inline void keyup_ascii(uint32_t code) {
    keyup(code);
}
inline void keyup_vk(uint32_t code) {
    keyup(code);
}
// A Unicode character: as itself up to 127, else its code page 437 byte, else a full-width form's ASCII
// twin, else key_unicode_base + code point.
void keydown_unicode(uint32_t code_point);
void keyup_unicode(uint32_t code_point);
// The code a Unicode character is pressed as.
uint32_t key_code_for_unicode(uint32_t code_point);

// Rewrites the BIOS keyboard flag bytes (0x417, 0x418, 0x496) from the held-key list.
void update_shift_state();

// ---- Alt+Enter ----

struct fullscreen_setting {
    int32_t mode;   // 0 windowed, 1 stretched, 2 square pixels
    int32_t smooth; // 1 linear filtering
};
// The setting after (mode, smooth) in the cycle windowed, stretched, stretched smooth, square pixels,
// square pixels smooth, skipping what allowedmode (0 any, 1 or 2 only that mode) and allowedsmooth (1
// only smooth, -1 only sharp, 0 either) forbid; windowed is always allowed.
fullscreen_setting fullscreen_cycle_next(int32_t mode, int32_t smooth, int32_t allowedmode,
                                         int32_t allowedsmooth);

// ---- emptying, for the clear statement and start-up ----

// The BIOS buffer's head and tail back to the first slot.
void bios_keyboard_buffer_clear();
// Takes the oldest (character, scan code) pair; false when the buffer is empty. Program thread.
bool bios_keyboard_buffer_take(uint8_t *character, uint8_t *scan);
// Both ring indices to 0.
void keyhit_clear();
// Drops what is unread (read index = write index) without moving the write index.
void keyhit_discard_unread();
void port60h_clear();

// Tests: everything above back to its state before start-up (nothing held, every buffer empty, no pause).
void key_intake_reset_for_tests();

// ---- the lock keys and start-up ----

// Start-up, before the other threads run: Scroll Lock's state, held modifiers and lock keys that are on
// become held codes (through presses, like the user's), then the flag bytes are written and the key-hit
// ring and the BIOS buffer emptied, so the program starts with nothing to read.
void keyboard_startup_state();
// Display loop, every second cycle: brings the Scroll, Caps and Num Lock codes in line with the keyboard.
// Caps and Num Lock turning on or off arrive as presses or releases of their keys.
void keyboard_sync_locks();
