// The window layer's procedure on a real window: what it takes (drops, Pause and Break), what it hands on
// to the procedure it replaced, the hook around each message, and the sizing frame. A message-only
// window, which Wine makes without a display too; messages are sent to it directly.
#include "libzv/platform/platform.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

namespace {

std::vector<UINT> reached_base;        // messages the replaced procedure saw
std::vector<std::string> dropped;      // names of the last drop
int drops = 0;                         // drops delivered
std::vector<std::pair<int, int>> keys; // (key, press) handed to the key handler
std::vector<std::string> hook_calls;   // "stage kind key"

LRESULT CALLBACK base_procedure(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    reached_base.push_back(message);
    return DefWindowProcW(w, message, wparam, lparam);
}

void on_drop(platform_drop *drop) {
    drops++;
    dropped.clear();
    for (uint32_t i = 0; i < platform_drop_count(drop); i++) dropped.push_back(*platform_drop_name(drop, i));
    EXPECT_EQ(platform_drop_name(drop, platform_drop_count(drop)), nullptr);
    platform_drop_finish(drop);
}

void on_key(const platform_key_event &event) {
    EXPECT_EQ(event.physical, 0u) << "the layer pairs Pause and Break itself";
    keys.push_back({event.key, event.press});
}

void on_hook(int stage, int kind, uint32_t key) {
    hook_calls.push_back(std::to_string(stage) + " " + std::to_string(kind) + " " + std::to_string(key));
}

// A drop of these names as the shell makes one: a DROPFILES header, then the names, each ended by a
// zero, and one more zero. The receiver frees it (DragFinish).
HDROP make_drop(const std::vector<std::string> &names) {
    std::string list;
    for (auto &n : names) list += n + '\0';
    list += '\0';
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size());
    auto *header = static_cast<DROPFILES *>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = FALSE;
    memcpy(reinterpret_cast<char *>(header) + sizeof(DROPFILES), list.data(), list.size());
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

TEST(WindowLayer, TheProcedureTakesDropsAndPauseAndHandsTheRestOn) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = base_procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"zv_window_layer_test";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND w = CreateWindowExW(0, wc.lpszClassName, L"layer", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, HWND_MESSAGE,
                             nullptr, wc.hInstance, nullptr);
    ASSERT_NE(w, nullptr);

    platform_window_set_drop_handler(on_drop);
    platform_window_set_key_handler(on_key);
    platform_window_set_event_hook(on_hook);
    platform_window_set_resizable(false);
    platform_window_adopt(uint64_t(reinterpret_cast<uintptr_t>(w)));
    // A window of a fixed size offers no sizing frame and no maximise box; freeing the size brings them back.
    EXPECT_EQ(GetWindowLongPtrW(w, GWL_STYLE) & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0);
    platform_window_free_size();
    EXPECT_EQ(GetWindowLongPtrW(w, GWL_STYLE) & (WS_THICKFRAME | WS_MAXIMIZEBOX),
              WS_THICKFRAME | WS_MAXIMIZEBOX);
    platform_window_fix_size(800, 600);
    EXPECT_EQ(GetWindowLongPtrW(w, GWL_STYLE) & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0);

    // Drops are refused until the program asks for them.
    reached_base.clear();
    SendMessageW(w, WM_DROPFILES, WPARAM(make_drop({"C:\\a.png"})), 0);
    EXPECT_EQ(drops, 0);
    platform_window_accept_drops(true);
    EXPECT_NE(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    const std::vector<std::string> names = {"C:\\Pictures\\holiday photo.png",
                                            "Z:\\tmp\\" + std::string(300, 'n') + ".svg"};
    SendMessageW(w, WM_DROPFILES, WPARAM(make_drop(names)), 0);
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(dropped, names); // in order, and a name past MAX_PATH kept whole
    platform_window_accept_drops(false);
    EXPECT_EQ(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    SendMessageW(w, WM_DROPFILES, WPARAM(make_drop({"C:\\b.png"})), 0);
    EXPECT_EQ(drops, 1);
    // The drops are the layer's: the replaced procedure never saw one.
    for (UINT m : reached_base) EXPECT_NE(m, UINT(WM_DROPFILES));

    // Pause goes to the key handler and on to the replaced procedure, with the hook around it.
    reached_base.clear();
    hook_calls.clear();
    const LPARAM pause_down = LPARAM(0x45) << 16 | 1, pause_up = pause_down | LPARAM(3) << 30;
    SendMessageW(w, WM_KEYDOWN, VK_PAUSE, pause_down);
    SendMessageW(w, WM_KEYUP, VK_PAUSE, pause_up);
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{platform_key_pause, 1}, {platform_key_pause, 0}}));
    EXPECT_EQ(reached_base, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
    const std::string press = std::to_string(platform_event_key_press) + " 69",
                      release = std::to_string(platform_event_key_release) + " 69";
    EXPECT_EQ(hook_calls,
              (std::vector<std::string>{"1 " + press, "2 " + press, "1 " + release, "2 " + release}));

    // Other messages pass through untouched, with the hook around them too.
    hook_calls.clear();
    EXPECT_EQ(SendMessageW(w, WM_SETTEXT, 0, LPARAM(L"renamed")), TRUE);
    wchar_t title[16] = {};
    GetWindowTextW(w, title, 16);
    EXPECT_STREQ(title, L"renamed");
    ASSERT_GE(hook_calls.size(), 2u);
    EXPECT_EQ(hook_calls.front(), "1 0 0");
    EXPECT_EQ(hook_calls.back(), "2 0 0");

    platform_window_set_event_hook(nullptr);
    platform_window_set_key_handler(nullptr);
    platform_window_set_drop_handler(nullptr);
    DestroyWindow(w);
}

} // namespace
