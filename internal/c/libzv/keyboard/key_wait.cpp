// Reading and waiting for keys on the program thread.
#include "key_wait.h"

#include "../runtime_flags.h"
#include "key_intake.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/src/errors/statement_events.h"
#include "libzv/src/process/ticks.h"
#include "libzv/src/strings/zvs.h"
#include "unicode_map.h"

#include <algorithm>

zvs *zvs_inkey() {
    if (error_pending()) return zvs_new(0, 1);
    zvs *s = zvs_new(2, 1);
    uint8_t character = 0, scan = 0;
    if (!bios_keyboard_buffer_take(&character, &scan)) {
        s->length = 0;
        return s;
    }
    s->chars[0] = character;
    s->chars[1] = scan;
    // An extended key reads as a zero byte and its code; a character alone as itself.
    s->length = character != 0 || scan == 0 ? 1 : 2;
    return s;
}

int32_t func__keyhit() {
    int64_t entry = 0;
    if (!keyhit_take(&entry)) return 0;
    return int32_t(uint32_t(uint64_t(entry))); // the keypad bit in the high half is not reported
}

int32_t func__keydown(int32_t code) {
    if (code <= 0) {
        error(5);
        return 0;
    }
    return keyheld(uint32_t(code)) ? -1 : 0;
}

void sub__keyclear(int32_t which, int32_t passed) {
    if (error_pending()) return;
    if (passed && (which < 1 || which > 3)) {
        error(5);
        return;
    }
    if (!passed || which == 1) bios_keyboard_buffer_clear();
    if (!passed || which == 2) keyhit_clear();
    if (!passed || which == 3) port60h_clear();
    // Keys typed into a console would be flushed here too; this runtime reads no console input.
}

namespace {

// The wait itself, from its start time and limit in milliseconds.
void wait_for_key_or_time(double start, double limit) {
    for (;;) {
        // A close request, a pause or an error raised meanwhile is handled while the program waits. The
        // wait is inside a statement and has no line of its own. What the check runs for an event ends
        // the quiet spell: it is the program's own doing.
        const bool event = zvevent.load() != 0;
        if (event) program_quiet_end();
        evnt(0, 0, nullptr);
        if (event) program_quiet_begin();
        if (sleep_break.load(std::memory_order_acquire) || stop_program.load(std::memory_order_acquire))
            return;
        // Between checks it naps 9 ms, cut short by a key press.
        if (limit <= 0) {
            sleep_break_nap(9);
            continue;
        }
        const double now = double(GetTicks());
        if (start > now || now - start >= limit) return; // a clock that ran backwards ends the wait
        const int64_t remaining = std::max<int64_t>(1, int64_t(limit - (now - start)));
        if (remaining < 10) {
            sleep_break_nap(remaining);
            return;
        }
        sleep_break_nap(9);
    }
}

} // namespace

void sub_sleep(int32_t seconds, int32_t) {
    if (error_pending()) return;
    sleep_break.store(0, std::memory_order_release);
    // The source is never the console here (no console image exists), so the console wait is not needed.
    // While it waits, the program draws nothing: the frame builder need not compare the screen again.
    program_quiet_begin();
    wait_for_key_or_time(double(GetTicks()), 1000.0 * seconds);
    program_quiet_end();
}

void sub__mapunicode(int32_t code_point, int32_t index) {
    if (error_pending()) return;
    if (code_point < 0 || code_point > 65535 || index < 0 || index > 255) {
        error(5);
        return;
    }
    codepage437_unicode_map[index] = uint16_t(code_point);
}

int32_t func__mapunicode(int32_t index) {
    if (error_pending()) return 0;
    if (index < 0 || index > 255) {
        error(5);
        return 0;
    }
    return codepage437_unicode_map[index];
}
