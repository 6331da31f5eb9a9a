// The window procedure's bookkeeping: Pause and Break from key messages, releases paired with their
// presses, and the hook's kinds of messages.
#include "libzv/platform/windows/window_keys.h"

#include "libzv/platform/platform.h"

#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

namespace {

// A key message's second parameter: the scan code in bits 16 to 23, the extended flag in bit 24.
int64_t key_lparam(uint32_t scan) {
    // The mask keeps the extended flag as bit 8 of the scan code, which the shift carries to bit
    // 24: 0x146 becomes 0x1460001. The final 1 is a repeat count of one.
    return int64_t(scan & 0x1FF) << 16 | 1;
}

struct message {
    unsigned id;
    uint64_t vk;
    uint32_t scan;
    int handed, press; // what goes to the key handler (0: nothing)
};

// Break's code is Scroll Lock's with the extended flag added (0x146 = 0x100 + 0x46). Both keys
// send VK_CANCEL while Ctrl is down, so only that flag tells them apart.
constexpr uint32_t pause_scan = 0x45, break_scan = 0x146, scroll_scan = 0x46;

// Ctrl may go down or up while the key is held, which changes the virtual key between press and
// release. The slots therefore remember what was handed over at the press, and repeats and the
// release must give that same key again.
TEST(WindowKeys, PauseAndBreakArePairedByTheirPhysicalKey) {
    struct {
        const char *what;
        std::vector<message> messages;
    } cases[] = {
        {"Pause",
         {{WM_KEYDOWN, VK_PAUSE, pause_scan, platform_key_pause, 1},
          {WM_KEYUP, VK_PAUSE, pause_scan, platform_key_pause, 0}}},
        {"Ctrl+Pause is Break",
         {{WM_KEYDOWN, VK_CANCEL, break_scan, platform_key_break, 1},
          {WM_KEYUP, VK_CANCEL, break_scan, platform_key_break, 0}}},
        {"Break released after Ctrl is still Break",
         {{WM_KEYDOWN, VK_CANCEL, break_scan, platform_key_break, 1},
          {WM_KEYUP, VK_PAUSE, pause_scan, platform_key_break, 0}}},
        {"Pause held, then Ctrl: the repeats stay Pause",
         {{WM_KEYDOWN, VK_PAUSE, pause_scan, platform_key_pause, 1},
          {WM_KEYDOWN, VK_CANCEL, break_scan, platform_key_pause, 1},
          {WM_KEYUP, VK_CANCEL, break_scan, platform_key_pause, 0}}},
        {"Ctrl+Scroll Lock is Break, released as Scroll Lock",
         {{WM_KEYDOWN, VK_CANCEL, scroll_scan, platform_key_break, 1},
          {WM_KEYUP, VK_SCROLL, scroll_scan, platform_key_break, 0}}},
        {"Scroll Lock alone is the system's",
         {{WM_KEYDOWN, VK_SCROLL, scroll_scan, 0, 0}, {WM_KEYUP, VK_SCROLL, scroll_scan, 0, 0}}},
        {"a release without its press is dropped",
         {{WM_KEYUP, VK_PAUSE, pause_scan, 0, 0}, {WM_KEYUP, VK_CANCEL, break_scan, 0, 0}}},
        {"Alt+Pause arrives as a system key",
         {{WM_SYSKEYDOWN, VK_PAUSE, pause_scan, platform_key_pause, 1},
          {WM_SYSKEYUP, VK_PAUSE, pause_scan, platform_key_pause, 0}}},
        {"other keys and messages are not ours",
         {{WM_KEYDOWN, 'A', 0x1E, 0, 0},
          {WM_CHAR, VK_CANCEL, break_scan, 0, 0},
          {WM_KEYUP, 'A', 0x1E, 0, 0}}},
    };
    for (auto &c : cases) {
        // Fresh slots for each case, shared by its messages, because a later message is judged by
        // the press before it.
        window_key_slots slots;
        for (size_t i = 0; i < c.messages.size(); i++) {
            const message &m = c.messages[i];
            // Starts as neither 0 nor 1, so the check also proves that press is written when no
            // key is handed over.
            int press = -1;
            EXPECT_EQ(window_key_message(slots, m.id, m.vk, key_lparam(m.scan), &press), m.handed)
                << c.what << ", message " << i;
            EXPECT_EQ(press, m.press) << c.what << ", message " << i;
        }
        // Each accepted press in the table has its release, so both slots must be back at 0; one
        // left set would make a later stray release look paired.
        EXPECT_EQ(slots.pause_key, 0) << c.what << ": a key left held";
        EXPECT_EQ(slots.scroll_lock_key, 0) << c.what << ": a key left held";
    }
}

// The key reported to the hook is the scan code with its extended flag and nothing above it: the
// release with bit 31 set arrives as 0x81480001 and must still give 0x148.
TEST(WindowKeys, EventKindsAndScanCodesForTheHook) {
    struct {
        unsigned id;
        int64_t lparam;
        int kind;
        uint32_t key;
    } cases[] = {
        {WM_KEYDOWN, key_lparam(0x1E), platform_event_key_press, 0x1E},
        {WM_SYSKEYDOWN, key_lparam(0x138), platform_event_key_press, 0x138}, // right Alt, extended
        {WM_KEYUP, key_lparam(0x148) | int64_t(1) << 31, platform_event_key_release, 0x148},
        {WM_SYSKEYUP, key_lparam(0x38), platform_event_key_release, 0x38},
        {WM_SETFOCUS, 0, platform_event_focus_in, 0},
        {WM_KILLFOCUS, 0, platform_event_focus_out, 0},
        {WM_PAINT, 0, platform_event_other, 0},
        {WM_CHAR, key_lparam(0x1E), platform_event_other, 0},
    };
    for (auto &c : cases) {
        // A value no case expects, so messages without a key must be seen to write 0.
        uint32_t key = 12345;
        EXPECT_EQ(window_event_kind(c.id, c.lparam, &key), c.kind) << std::hex << c.id;
        EXPECT_EQ(key, c.key) << std::hex << c.id;
    }
}

} // namespace
