// The program's side of the keyboard: reading keys, asking whether a key is down, emptying the buffers
// and waiting for a key. Program thread; key intake (key_intake.h) fills what these read.
#pragma once

#include <cstdint>

struct zvs;

// The next key of the BIOS buffer as a temporary string: one character, or a zero byte and the extended
// code for keys without a character (F1 is 0, 59); "" when the buffer is empty or an error is pending.
zvs *zvs_inkey();
// The next key-hit code (a press positive, a release negated), 0 when none.
int32_t func__keyhit();
// -1 while code is held (a main-keyboard code also for its keypad twin), else 0; error 5 for code <= 0.
int32_t func__keydown(int32_t code);
// Empties the BIOS buffer (which 1), the key-hit ring (2), the scan-code queue (3), or all three when
// passed is 0; error 5 for another which.
void sub__keyclear(int32_t which, int32_t passed);
// Waits until a key is pressed, the runtime stops, or (seconds > 0) the time is up. passed is not
// needed: no time and 0 seconds both wait for a key.
void sub_sleep(int32_t seconds, int32_t passed);
// The Unicode code point of code page 437 character index; the mapping keys and text use.
void sub__mapunicode(int32_t code_point, int32_t index);
int32_t func__mapunicode(int32_t index);
