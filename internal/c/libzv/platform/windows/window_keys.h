// The window procedure's key and event bookkeeping as plain functions: which messages carry the keys the
// window layer's callbacks never report (Pause, Break), how a release is paired with its press, and
// what kind of event a message is for the runtime's hook.
#pragma once

#include <cstdint>

// What the Pause/Break key and the Scroll Lock key were each taken for when pressed, so a release says
// the same whatever the modifiers are by then (Ctrl let go before Break). 0 for nothing of ours, else a
// platform_window_key. Window thread.
struct window_key_slots {
    uint8_t pause_key = 0;
    uint8_t scroll_lock_key = 0;
};

// A key message (WM_KEYDOWN, WM_SYSKEYDOWN, WM_KEYUP, WM_SYSKEYUP) with its virtual key and second
// parameter. Returns the platform_window_key to hand on (press 1 or release 0 in *press), 0 for none.
int window_key_message(window_key_slots &slots, unsigned message, uint64_t vk, int64_t lparam, int *press);

// The hook's kind of a message (a platform_window_event_kind) and, for key messages, the scan code in
// set 1 with 0x100 for an extended key.
int window_event_kind(unsigned message, int64_t lparam, uint32_t *key);
