// Key intake: presses and releases into the held-key list, the key-hit ring, the BIOS keyboard buffer
// and flag bytes, the port queue and sleep_break.
#include "key_intake.h"

#include "../display/display_frames.h"
#include "../display/gl_presentation.h"
#include "../display/window_state.h"
#include "../platform/platform.h"
#include "../runtime_flags.h"
#include "../src/logging/logging.h"
#include "key_codes.h"
#include "key_table.h"
#include "libzv/src/storage/cmem.h"
#include "unicode_map.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

std::atomic<int64_t> keyhit[keyhit_size];
std::atomic<int32_t> keyhit_next{0}, keyhit_nextfree{0};

int32_t keyheld_size = 0;

uint32_t keyup_mask[256];
int32_t keyup_mask_last = -1;

// Before any key the port reads 0x81, the release of Esc.
uint8_t port60h_event[256] = {0x81};
std::atomic<int32_t> port60h_events{0};

std::atomic<int32_t> sleep_break{0};
std::atomic<uint8_t> suspend_program{0};

namespace {

// A press wakes the key wait's nap through this; the flag itself stays the truth. Never destroyed: the
// program thread may still nap while the process runs its exit handlers.
struct sleep_break_waker {
    std::mutex lock;
    std::condition_variable changed;
};
sleep_break_waker *const waker = new sleep_break_waker;

// Serialises the producers (the window thread and the display loop's lock sync) and the clear
// operations, so every ring below has one writer at a time. Recursive: a press calls the public
// operations it is made of (scan-code queue, flag bytes, held list).
std::recursive_mutex intake_lock;

// The held-key list. Its own lock: the program thread asks about it without touching the intake.
std::mutex keyheld_lock;
uint32_t *keyheld_buffer = nullptr;
int32_t keyheld_n = 0;

// BIOS data area: the keyboard flag bytes, and the buffer's slots as offsets from 0x400 (0x1E to 0x3C).
constexpr int64_t bios_keyboard_flags = 0x417;
constexpr int64_t bios_keyboard_flags2 = 0x418;
constexpr int64_t bios_keyboard_flags3 = 0x496;
constexpr uint8_t bios_slot_first = 0x1E;
constexpr uint8_t bios_slot_end = 0x3E; // one past the last slot: wraps to bios_slot_first
static_assert(bios_keyboard_slots == 0x400 + bios_slot_first);

// The head and tail bytes are shared between the producer and the program thread; each side writes one
// (the clear operations write both under the intake lock, from the reader's own thread).
std::atomic_ref<uint8_t> bios_byte(int64_t offset) {
    return std::atomic_ref<uint8_t>(cmem[offset]);
}

uint8_t bios_slot_after(uint8_t offset) {
    uint8_t next = uint8_t(offset + 2);
    return next >= bios_slot_end || next < bios_slot_first ? bios_slot_first : next;
}

bool list_has(uint32_t code) {
    for (int32_t i = 0; i < keyheld_n; i++)
        if (keyheld_buffer[i] == code) return true;
    return false;
}

bool held_exactly(uint32_t code) {
    std::lock_guard<std::mutex> guard(keyheld_lock);
    return list_has(code);
}

bool shift_held() {
    return held_exactly(key_left_shift) || held_exactly(key_right_shift);
}
bool ctrl_held() {
    return held_exactly(key_left_ctrl) || held_exactly(key_right_ctrl);
}
bool alt_held() {
    return held_exactly(key_left_alt) || held_exactly(key_right_alt);
}

// The keypad twin of a main-keyboard code, 0 when it has none.
uint32_t keypad_twin(uint32_t code) {
    switch (code) {
    case 13:
        return key_keypad_enter;
    case '.':
        return key_keypad_point;
    case '/':
        return key_keypad_point + 1;
    case '*':
        return key_keypad_point + 2;
    case '-':
        return key_keypad_point + 3;
    case '+':
        return key_keypad_point + 4;
    default:
        break;
    }
    if (code >= '0' && code <= '9') return key_keypad_0 + (code - '0');
    if (code >= 256 && code <= 0xFFFF && (code & 0xFF) == 0) {
        // Num Lock off: Insert, End, Down, Page Down, Left, centre, Right, Home, Up, Page Up, Delete.
        static constexpr uint8_t extended[11] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73, 83};
        for (uint32_t i = 0; i < 11; i++)
            if (extended[i] == code >> 8) return key_keypad_off_insert + i;
    }
    return 0;
}

// What the key-hit ring records for a code: keypad keys as the main-keyboard key they type, with the
// keypad bit in the high half.
int64_t keyhit_value(uint32_t code) {
    static constexpr uint32_t keypad_on[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                               '8', '9', '.', '/', '*', '-', '+', 13};
    static constexpr uint32_t keypad_off[11] = {key_insert, key_end,     key_down,  key_page_down,
                                                key_left,   key_centre,  key_right, key_home,
                                                key_up,     key_page_up, key_delete};
    if (code >= key_keypad_0 && code <= key_keypad_enter)
        return int64_t(1) << 32 | keypad_on[code - key_keypad_0];
    if (code >= key_keypad_off_insert && code <= key_keypad_off_delete)
        return int64_t(1) << 32 | keypad_off[code - key_keypad_off_insert];
    return int64_t(code);
}

// A signed code and the keypad bit as one ring entry.
int64_t keyhit_entry(int64_t value, bool release) {
    uint32_t low = uint32_t(value);
    if (release) low = 0u - low;
    return (value & ~int64_t(0xFFFFFFFF)) | int64_t(low);
}

void keyhit_push(int64_t entry) {
    const int32_t free_at = keyhit_nextfree.load(std::memory_order_relaxed);
    const int32_t after = (free_at + 1) & keyhit_mask;
    int32_t oldest = keyhit_next.load(std::memory_order_acquire);
    // Full: drop the oldest, unless the reader has just taken it.
    if (after == oldest)
        keyhit_next.compare_exchange_strong(oldest, (oldest + 1) & keyhit_mask, std::memory_order_acq_rel);
    keyhit[free_at].store(entry, std::memory_order_relaxed);
    keyhit_nextfree.store(after, std::memory_order_release);
}

// Enters a (character, scan code) pair; a full buffer (15 pairs) keeps what it has.
void bios_buffer_put(uint8_t character, uint8_t scan) {
    if (!cmem) return;
    const uint8_t tail = bios_byte(bios_keyboard_tail).load(std::memory_order_relaxed);
    const uint8_t next = bios_slot_after(tail);
    if (next == bios_byte(bios_keyboard_head).load(std::memory_order_acquire)) return;
    cmem[0x400 + tail] = character;
    cmem[0x401 + tail] = scan;
    bios_byte(bios_keyboard_tail).store(next, std::memory_order_release);
}

// A BIOS code from the table: a character goes in with the key's scan code, an extended code as
// character 0 and the extended code; 0 puts nothing in.
void bios_buffer_put_code(uint32_t bios_code, uint32_t scan) {
    if (bios_code == 0) return;
    if (bios_code > 0xFF)
        bios_buffer_put(0, uint8_t(bios_code >> 8));
    else
        bios_buffer_put(uint8_t(bios_code), uint8_t(scan));
}

void keyheld_toggle(uint32_t code) {
    if (held_exactly(code))
        keyheld_remove(code);
    else
        keyheld_add(code);
}

// The make code of a modifier or lock key, 0 for other codes.
uint8_t modifier_scan(uint32_t code) {
    switch (code) {
    case key_left_shift:
        return 0x2A;
    case key_right_shift:
        return 0x36;
    case key_left_alt:
    case key_right_alt:
        return 0x38;
    case key_left_ctrl:
    case key_right_ctrl:
        return 0x1D;
    case key_num_lock:
        return 0x45;
    case key_caps_lock:
        return 0x3A;
    case key_scroll_lock:
        return 0x46;
    default:
        return 0;
    }
}

// The table row (256 to 527) of a two-byte code (up to 0xFFFF) or of a keypad key, 0 for any other code;
// keypad is set for the keys that type digits and the point with Num Lock on. Codes from 0x10000 up are
// not two-byte codes, though their high byte would reach the keypad rows.
int two_byte_row(uint32_t code, bool *keypad) {
    *keypad = false;
    if (code >= key_keypad_0 && code <= key_keypad_enter) {
        *keypad = code <= key_keypad_point;
        return int(code - key_keypad_0) + key_row_keypad;
    }
    if (code >= key_keypad_off_insert && code <= key_keypad_off_delete)
        return int(code - key_keypad_off_insert) + key_row_keypad;
    if (code >= 256 && code <= 0xFFFF) return int(code >> 8) + key_row_two_byte;
    return 0;
}

// The PC BIOS's part of a press: scan codes, the buffer and the flag bytes.
void bios_press(uint32_t code, bool insert_was_held, bool scroll_lock_was_held) {
    if (code == key_zero) code = 0;
    if (code <= 0xFF) {
        const uint32_t *row = key_table[code];
        const uint32_t scan = row[key_col_scan];
        if (scan == 0) {
            bios_buffer_put(uint8_t(code), 0);
            return;
        }
        scancodedown(int32_t(scan));
        int column = key_col_plain;
        if (shift_held()) column = key_col_shift;
        if (ctrl_held()) column = key_col_ctrl;
        if (alt_held()) column = key_col_alt;
        bios_buffer_put_code(row[column], scan);
        return;
    }
    bool keypad = false;
    if (const int row_index = two_byte_row(code, &keypad)) {
        const uint32_t *row = key_table[row_index];
        if (row[key_col_plain] == 0) {
            bios_buffer_put(0, uint8_t(row_index - key_row_two_byte));
            return;
        }
        scancodedown(int32_t(row[key_col_scan]));
        const bool shift = shift_held(), ctrl = ctrl_held(), alt = alt_held();
        if (code == key_insert && !insert_was_held && !shift && !ctrl && !alt) {
            keyheld_toggle(key_insert_mode_on);
            update_shift_state();
        }
        int column = key_col_plain;
        if (shift) column = key_col_shift;
        if (keypad) column = key_col_keypad_numlock;
        if (keypad && shift) column = key_col_keypad_numlock_shift;
        if (ctrl) column = key_col_ctrl;
        if (alt) column = key_col_alt;
        bios_buffer_put_code(row[column], row[key_col_scan]);
        return;
    }
    const uint8_t scan = modifier_scan(code);
    if (scan == 0) return; // other codes above 0xFFFF have no BIOS form
    scancodedown(scan);
    if (code == key_scroll_lock && !scroll_lock_was_held && !ctrl_held()) {
        keyheld_toggle(key_scroll_lock_on);
        // The keyboard map keeps no Scroll Lock state: the platform layer keeps it from what we see.
        platform_scroll_lock_flip();
    }
    update_shift_state();
}

void bios_release(uint32_t code) {
    if (code == key_zero) code = 0;
    if (code <= 0xFF) {
        const uint32_t scan = key_table[code][key_col_scan];
        if (scan) scancodeup(int32_t(scan));
        return;
    }
    bool keypad = false;
    if (const int row_index = two_byte_row(code, &keypad)) {
        const uint32_t *row = key_table[row_index];
        if (row[key_col_plain]) scancodeup(int32_t(row[key_col_scan]));
        if (code == key_insert) update_shift_state();
        return;
    }
    const uint8_t scan = modifier_scan(code);
    if (scan == 0) return;
    scancodeup(scan);
    update_shift_state();
}

// Break, Ctrl+Scroll Lock and Alt+F4: the display loop closes the program, or, while the program
// handles closing itself, the request waits in exit_value (bit 0 Alt+F4, bit 1 Break).
void close_request(int32_t blocked_bit) {
    if (exit_blocked.load(std::memory_order_acquire))
        exit_value.fetch_or(blocked_bit);
    else
        close_program.store(1, std::memory_order_release);
}

void cycle_full_screen() {
    const int32_t requested = full_screen_set.load();
    const int32_t current = requested != -1 ? requested : full_screen.load();
    const fullscreen_setting next = fullscreen_cycle_next(
        current, fullscreen_smooth.load(), fullscreen_allowedmode.load(), fullscreen_allowedsmooth.load());
    // Smoothing alone makes no request, yet a static screen must be drawn again to show it.
    if (fullscreen_smooth.exchange(next.smooth) != next.smooth) presentation_settings_changed();
    if (next.mode != full_screen.load()) full_screen_set.store(next.mode);
    force_display_update.store(1);
}

// A press up to sleep_break: the combinations first, then the ring and the BIOS.
void press(uint32_t code) {
    const bool insert_was_held = held_exactly(key_insert);
    const bool scroll_lock_was_held = held_exactly(key_scroll_lock);
    keyheld_add(code);

    if (code == key_break || ((code == key_scroll_lock || code == key_ctrl_close) && ctrl_held())) {
        close_request(2);
        return;
    }
    if (code == key_f4 && alt_held()) {
        close_request(1);
        return;
    }
    if (code == key_pause || (code == key_num_lock && ctrl_held())) {
        suspend_program.fetch_or(1);
        zvevent.store(1, std::memory_order_release);
        return;
    }
    if (suspend_program.load() & 1) {
        // The key that ends a pause does nothing else.
        suspend_program.fetch_and(uint8_t(~1));
        return;
    }
    if (code == 13 && alt_held() && fullscreen_allowedmode.load() >= 0) {
        cycle_full_screen();
        return;
    }
    // Event traps would take the key here (and enter it in keyup_mask); this runtime has none.
    keyhit_push(keyhit_entry(keyhit_value(code), false));
    bios_press(code, insert_was_held, scroll_lock_was_held);
}

} // namespace

// ---- held-key list ----

int32_t keyheld(uint32_t code) {
    std::lock_guard<std::mutex> guard(keyheld_lock);
    if (list_has(code)) return 1;
    const uint32_t twin = keypad_twin(code);
    return twin && list_has(twin) ? 1 : 0;
}

void keyheld_add(uint32_t code) {
    std::lock_guard<std::mutex> guard(keyheld_lock);
    if (list_has(code)) return;
    if (keyheld_n == keyheld_size) {
        auto *grown = static_cast<uint32_t *>(realloc(keyheld_buffer, size_t(keyheld_size + 1) * 4));
        if (!grown) {
            LIBZV_LOG(LOGLEVEL_ERROR, LOGSCOPE_LIBZV, "held-key list cannot grow; key %u not held", code);
            return;
        }
        keyheld_buffer = grown;
        keyheld_size++;
    }
    keyheld_buffer[keyheld_n++] = code;
}

void keyheld_remove(uint32_t code) {
    std::lock_guard<std::mutex> guard(keyheld_lock);
    for (int32_t i = 0; i < keyheld_n; i++) {
        if (keyheld_buffer[i] != code) continue;
        keyheld_buffer[i] = keyheld_buffer[--keyheld_n];
        return;
    }
}

int32_t keyheld_count() {
    std::lock_guard<std::mutex> guard(keyheld_lock);
    return keyheld_n;
}

// ---- scan-code queue ----

namespace {

void port60h_queue(uint8_t value) {
    std::lock_guard<std::recursive_mutex> guard(intake_lock);
    int32_t n = port60h_events.load(std::memory_order_relaxed);
    if (n > 0 && port60h_event[n - 1] == value) return; // a key repeating
    if (n == 256) {
        std::memmove(port60h_event, port60h_event + 1, 255);
        n = 255;
    }
    port60h_event[n] = value;
    port60h_events.store(n + 1, std::memory_order_release);
}

} // namespace

void scancodedown(int32_t scan) {
    port60h_queue(uint8_t(scan));
}

void scancodeup(int32_t scan) {
    port60h_queue(uint8_t(scan + 0x80));
}

// ---- flag bytes ----

void update_shift_state() {
    std::lock_guard<std::recursive_mutex> guard(intake_lock);
    if (!cmem) return;
    struct flag_bit {
        int64_t offset;
        uint8_t bit;
        uint32_t code;
    };
    static constexpr flag_bit bits[] = {
        {bios_keyboard_flags, 0, key_right_shift},    {bios_keyboard_flags, 1, key_left_shift},
        {bios_keyboard_flags, 2, key_right_ctrl},     {bios_keyboard_flags, 2, key_left_ctrl},
        {bios_keyboard_flags, 3, key_right_alt},      {bios_keyboard_flags, 3, key_left_alt},
        {bios_keyboard_flags, 4, key_scroll_lock_on}, {bios_keyboard_flags, 5, key_num_lock},
        {bios_keyboard_flags, 6, key_caps_lock},      {bios_keyboard_flags, 7, key_insert_mode_on},
        {bios_keyboard_flags2, 0, key_left_ctrl},     {bios_keyboard_flags2, 1, key_left_alt},
        {bios_keyboard_flags2, 2, key_sysreq},        {bios_keyboard_flags2, 3, key_pause},
        {bios_keyboard_flags2, 4, key_scroll_lock},   {bios_keyboard_flags2, 7, key_insert},
        {bios_keyboard_flags3, 0, key_right_ctrl},    {bios_keyboard_flags3, 1, key_right_alt},
    };
    uint8_t flags = 0, flags2 = 0, flags3 = 0x10; // bit 4 of the third byte: an enhanced keyboard
    for (const flag_bit &b : bits) {
        if (!held_exactly(b.code)) continue;
        uint8_t &byte = b.offset == bios_keyboard_flags    ? flags
                        : b.offset == bios_keyboard_flags2 ? flags2
                                                           : flags3;
        byte |= uint8_t(1 << b.bit);
    }
    bios_byte(bios_keyboard_flags).store(flags, std::memory_order_relaxed);
    bios_byte(bios_keyboard_flags2).store(flags2, std::memory_order_relaxed);
    bios_byte(bios_keyboard_flags3).store(flags3, std::memory_order_relaxed);
}

// ---- presses and releases ----

void keydown(uint32_t code) {
    if (code == 0) code = key_zero;
    {
        std::lock_guard<std::recursive_mutex> guard(intake_lock);
        press(code);
    }
    // Every press ends a key wait, whatever it did, at once rather than at the wait's next check.
    sleep_break.store(1, std::memory_order_release);
    {
        std::lock_guard<std::mutex> guard(waker->lock); // a nap between its check and its wait sees it
    }
    waker->changed.notify_all();
}

void sleep_break_nap(int64_t ms) {
    std::unique_lock<std::mutex> guard(waker->lock);
    waker->changed.wait_for(guard, std::chrono::milliseconds(ms),
                            [] { return sleep_break.load(std::memory_order_acquire) != 0; });
}

void keyup(uint32_t code) {
    if (code == 0) code = key_zero;
    std::lock_guard<std::recursive_mutex> guard(intake_lock);
    keyheld_remove(code);
    const int64_t value = keyhit_value(code);
    for (int32_t i = 0; i <= keyup_mask_last; i++) {
        if (keyup_mask[i] != 0 && keyup_mask[i] == uint32_t(value)) {
            keyup_mask[i] = 0;
            return;
        }
    }
    keyhit_push(keyhit_entry(value, true));
    bios_release(code);
}

uint32_t key_code_for_unicode(uint32_t code_point) {
    if (code_point <= 127) return code_point;
    for (uint32_t i = 0; i < 256; i++)
        if (codepage437_unicode_map[i] == code_point) return i;
    if (code_point >= 0xFF01 && code_point <= 0xFF5E) return code_point - 0xFF01 + 0x21;
    if (code_point == 0x3000) return 32;
    return key_unicode_base + code_point;
}

void keydown_unicode(uint32_t code_point) {
    keydown(key_code_for_unicode(code_point));
}

void keyup_unicode(uint32_t code_point) {
    keyup(key_code_for_unicode(code_point));
}

// ---- Alt+Enter ----

fullscreen_setting fullscreen_cycle_next(int32_t mode, int32_t smooth, int32_t allowedmode,
                                         int32_t allowedsmooth) {
    static constexpr fullscreen_setting cycle[5] = {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};
    int position = 0;
    if (mode == 1) position = smooth ? 2 : 1;
    if (mode == 2) position = smooth ? 4 : 3;
    for (;;) {
        position = (position + 1) % 5;
        const fullscreen_setting s = cycle[position];
        if (position == 0) return s;
        if (allowedmode > 0 && s.mode != allowedmode) continue;
        if (allowedsmooth == 1 && s.smooth == 0) continue;
        if (allowedsmooth == -1 && s.smooth == 1) continue;
        return s;
    }
}

// ---- emptying ----

void bios_keyboard_buffer_clear() {
    std::lock_guard<std::recursive_mutex> guard(intake_lock);
    if (!cmem) return;
    bios_byte(bios_keyboard_head).store(bios_slot_first, std::memory_order_release);
    bios_byte(bios_keyboard_head + 1).store(0, std::memory_order_relaxed);
    bios_byte(bios_keyboard_tail).store(bios_slot_first, std::memory_order_release);
    bios_byte(bios_keyboard_tail + 1).store(0, std::memory_order_relaxed);
}

bool bios_keyboard_buffer_take(uint8_t *character, uint8_t *scan) {
    if (!cmem) return false;
    const uint8_t head = bios_byte(bios_keyboard_head).load(std::memory_order_relaxed);
    if (head == bios_byte(bios_keyboard_tail).load(std::memory_order_acquire)) return false;
    *character = cmem[0x400 + head];
    *scan = cmem[0x401 + head];
    bios_byte(bios_keyboard_head).store(bios_slot_after(head), std::memory_order_release);
    return true;
}

bool keyhit_take(int64_t *entry) {
    for (;;) {
        int32_t oldest = keyhit_next.load(std::memory_order_acquire);
        if (oldest == keyhit_nextfree.load(std::memory_order_acquire)) return false;
        const int64_t value = keyhit[oldest].load(std::memory_order_relaxed);
        // Intake may have dropped this entry meanwhile (a full ring); then read the new oldest.
        if (keyhit_next.compare_exchange_strong(oldest, (oldest + 1) & keyhit_mask,
                                                std::memory_order_acq_rel)) {
            *entry = value;
            return true;
        }
    }
}

void keyhit_clear() {
    std::lock_guard<std::recursive_mutex> guard(intake_lock);
    keyhit_next.store(0, std::memory_order_release);
    keyhit_nextfree.store(0, std::memory_order_release);
}

void keyhit_discard_unread() {
    std::lock_guard<std::recursive_mutex> guard(intake_lock);
    keyhit_next.store(keyhit_nextfree.load(std::memory_order_relaxed), std::memory_order_release);
}

int32_t port60h_copy(uint8_t *out) {
    std::lock_guard<std::recursive_mutex> guard(intake_lock);
    const int32_t count = port60h_events.load(std::memory_order_relaxed);
    std::memcpy(out, port60h_event, size_t(count));
    return count;
}

void port60h_clear() {
    std::lock_guard<std::recursive_mutex> guard(intake_lock);
    port60h_events.store(0, std::memory_order_release);
}

void key_intake_reset_for_tests() {
    std::lock_guard<std::recursive_mutex> guard(intake_lock);
    {
        std::lock_guard<std::mutex> held_guard(keyheld_lock);
        keyheld_n = 0;
    }
    keyhit_clear();
    bios_keyboard_buffer_clear();
    port60h_clear();
    keyup_mask_last = -1;
    suspend_program.store(0);
    sleep_break.store(0);
    update_shift_state();
}

// ---- lock keys ----

void keyboard_startup_state() {
    const platform_key_state s = platform_read_key_state();
    if (s.scroll_lock_on) keyheld_add(key_scroll_lock_on);
    // Keys already down are reported as the user's presses would be.
    const struct {
        bool down;
        uint32_t code;
    } presses[] = {
        {s.scroll_lock_down, key_scroll_lock},  {s.left_shift_down, key_left_shift},
        {s.right_shift_down, key_right_shift},  {s.left_control_down, key_left_ctrl},
        {s.right_control_down, key_right_ctrl}, {s.left_alt_down, key_left_alt},
        {s.right_alt_down, key_right_alt},      {s.caps_lock_on, key_caps_lock},
        {s.num_lock_on, key_num_lock},
    };
    for (const auto &p : presses)
        if (p.down) keydown_vk(p.code);
    update_shift_state();
    keyhit_discard_unread();
    bios_keyboard_buffer_clear();
}

void keyboard_sync_locks() {
    const platform_key_state s = platform_read_key_state();
    if (s.scroll_lock_on != held_exactly(key_scroll_lock_on)) {
        std::lock_guard<std::recursive_mutex> guard(intake_lock);
        if (s.scroll_lock_on)
            keyheld_add(key_scroll_lock_on);
        else
            keyheld_remove(key_scroll_lock_on);
        update_shift_state();
    }
    const struct {
        bool on;
        uint32_t code;
    } locks[] = {{s.caps_lock_on, key_caps_lock}, {s.num_lock_on, key_num_lock}};
    for (const auto &l : locks) {
        if (l.on == held_exactly(l.code)) continue;
        if (held_exactly(l.code))
            keyup_vk(l.code);
        else
            keydown_vk(l.code);
        update_shift_state();
    }
}
