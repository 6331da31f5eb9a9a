// Keys through a real window: keys sent through XTEST to the focused probe window end its key wait (or
// not), land in the BIOS buffer (or not), close the program, and the lock keys follow the keyboard both
// ways. The Xvfb is shared by every window test, so each test leaves the locks and modifiers as it found
// them (all off).
// gtest before Xlib: Xlib's None and Bool macros break gtest's templates.
#include <gtest/gtest.h>

#include "libzv/keyboard/key_codes.h"
#include "libzv/keyboard/key_table.h"
#include "x11_helpers.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

void pause_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

struct KeyboardTest : ::testing::Test {
    Display *dpy = nullptr;
    std::string go_dir;
    child_process child;
    std::string seen; // what the probe reported so far
    Window window = 0;

    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display: run through tools/test, which starts Xvfb";
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr) << "cannot open display " << getenv("DISPLAY");
        XSetErrorHandler(ignore_x_errors);
        char dir[] = "/tmp/zv-keyboard-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        go_dir = dir;
        restore_keyboard();
    }
    void TearDown() override {
        if (child.pid > 0) wait_for_exit(child, 1); // kills a probe a failed test left running
        if (!go_dir.empty()) std::system(("rm -rf '" + go_dir + "'").c_str());
        if (dpy) {
            restore_keyboard();
            XCloseDisplay(dpy);
        }
    }
    // Modifiers up, every lock off, as the other window tests expect the keyboard.
    void restore_keyboard() {
        for (KeySym k : {XK_Shift_L, XK_Shift_R, XK_Control_L, XK_Alt_L}) fake_key(dpy, k, false);
        set_modifier_locked(dpy, lock_modifier(dpy, XK_Caps_Lock) | lock_modifier(dpy, XK_Num_Lock), false);
        set_indicator(dpy, "Scroll Lock", false);
    }
    // Starts the probe and gives its window the focus.
    void start(const char *scenario) {
        const char *asan = getenv("ASAN_OPTIONS");
        child = spawn_program(KEYBOARD_PROBE,
                              {std::string("ZV_PROBE=") + scenario, "ZV_GO_DIR=" + go_dir,
                               std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"});
        ASSERT_GT(child.pid, 0);
        window = find_window_by_name(dpy, "Untitled", kTimeoutMs);
        ASSERT_NE(window, 0u) << "the probe's window did not appear";
        ASSERT_TRUE(focus_window(dpy, window, kTimeoutMs));
    }
    void go(const char *step) { std::ofstream(go_dir + "/" + step) << "go\n"; }
    void read_reports() {
        pollfd p{child.out_fd, POLLIN, 0};
        char buffer[512];
        while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            ssize_t n = read(child.out_fd, buffer, sizeof buffer);
            if (n <= 0) break;
            seen.append(buffer, size_t(n));
        }
    }
    bool reported(const std::string &line) {
        read_reports();
        return ("\n" + seen).find("\n" + line + "\n") != std::string::npos;
    }
    // Waits until the probe reports this exact line.
    bool wait_for(const std::string &line, int timeout_ms = kTimeoutMs) {
        return poll_until([&] { return reported(line); }, timeout_ms);
    }
    // The value of the first report of key after the report after_line, waiting for it as long as the
    // other waits do (the probe writes its reports one line at a time); "?" when none came.
    std::string value_after(const std::string &after_line, const std::string &key) {
        std::string value = "?";
        poll_until([&] {
            read_reports();
            std::string text = "\n" + seen;
            size_t at = text.find("\n" + after_line + "\n");
            size_t k = at == std::string::npos ? at : text.find("\n" + key + "=", at + 1);
            size_t start = k == std::string::npos ? k : k + key.size() + 2;
            size_t end = start == std::string::npos ? start : text.find('\n', start);
            if (end == std::string::npos) return false;
            value = text.substr(start, end - start);
            return true;
        });
        return value;
    }
    // Every key the probe read from the BIOS buffer so far, as hex bytes.
    std::string all_keys_read() {
        read_reports();
        std::string keys, text = "\n" + seen;
        for (size_t k = text.find("\ninkey="); k != std::string::npos; k = text.find("\ninkey=", k + 1)) {
            size_t end = text.find('\n', k + 7);
            if (end != std::string::npos) keys += text.substr(k + 7, end - k - 7);
        }
        return keys;
    }
    // Waits for the probe to end and returns its exit code.
    int finish() {
        int code = wait_for_exit(child, kTimeoutMs);
        read_reports();
        seen += read_all(child.out_fd);
        read_all(child.err_fd);
        child = child_process{};
        return code;
    }
    // Closes the probe's window as a window manager would; the window library ends the process.
    int close_window() {
        send_delete_window(dpy, window);
        return finish();
    }
    // A key event the X server did not make, sent to the probe's window alone (its creator, freeglut).
    void send_synthetic_key(KeySym sym, bool press) {
        XEvent ev{};
        ev.xkey.type = press ? KeyPress : KeyRelease;
        ev.xkey.display = dpy;
        ev.xkey.window = window;
        ev.xkey.root = DefaultRootWindow(dpy);
        ev.xkey.time = CurrentTime;
        ev.xkey.same_screen = True;
        ev.xkey.keycode = XKeysymToKeycode(dpy, sym);
        XSendEvent(dpy, window, False, NoEventMask, &ev);
        XSync(dpy, False);
    }
};

TEST_F(KeyboardTest, KeyEndsTheWaitAndStaysInTheBuffer) {
    start("sleep");
    ASSERT_TRUE(wait_for("waiting=1"));
    tap_key(dpy, XK_x);
    ASSERT_TRUE(wait_for("woke=1"));
    EXPECT_EQ(value_after("woke=1", "inkey"), "78") << "zvs_inkey after the wait must still read \"x\"";
    EXPECT_EQ(close_window(), 0);
}

TEST_F(KeyboardTest, ShiftAloneEndsTheWaitButEntersNothing) {
    start("sleep");
    ASSERT_TRUE(wait_for("waiting=1"));
    tap_key(dpy, XK_Shift_L);
    ASSERT_TRUE(wait_for("woke=1"));
    EXPECT_EQ(value_after("woke=1", "inkey"), "");
    EXPECT_EQ(close_window(), 0);
}

TEST_F(KeyboardTest, ScrollLockDoesNotEndTheWaitButTurnsItsToggle) {
    start("sleep");
    ASSERT_TRUE(wait_for("waiting=1"));
    tap_key(dpy, XK_Scroll_Lock);
    // The layer keeps the toggle and shows it on the keyboard's indicator.
    EXPECT_TRUE(poll_until([&] { return indicator_lit(dpy, "Scroll Lock"); }, 5000));
    tap_key(dpy, XK_Scroll_Lock);
    EXPECT_TRUE(poll_until([&] { return !indicator_lit(dpy, "Scroll Lock"); }, 5000));
    pause_ms(300); // several lock syncs of the display loop
    EXPECT_FALSE(reported("woke=1")) << "Scroll Lock ended the key wait";
    tap_key(dpy, XK_x);
    ASSERT_TRUE(wait_for("woke=1"));
    EXPECT_EQ(value_after("woke=1", "inkey"), "78");
    EXPECT_EQ(close_window(), 0);
}

// Pause holds the program at its next statement boundary until a key; that key resumes it and goes no
// further, however soon it follows. Whether the wait returns on Pause itself depends on where the
// program stands, so only the buffer is checked: the resuming 'y' is never read, the 'z' after it is.
TEST_F(KeyboardTest, KeyAfterPauseResumesAndGoesNowhere) {
    start("sleep");
    ASSERT_TRUE(wait_for("waiting=1"));
    std::string want;
    for (int round = 1; round <= 20; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        tap_key(dpy, XK_Pause);
        pause_ms(1);
        tap_key(dpy, XK_y);
        tap_key(dpy, XK_z);
        want += "7a";
        ASSERT_TRUE(poll_until([&] { return all_keys_read().size() >= want.size(); })) << seen;
        ASSERT_EQ(all_keys_read(), want) << "the key that ended the pause was buffered";
    }
    EXPECT_EQ(close_window(), 0);
}

struct CloseCombination {
    const char *name;
    KeySym modifier, key;
};

TEST_F(KeyboardTest, CloseCombinationsEndTheProcessWithCodeZero) {
    const CloseCombination cases[] = {
        {"Alt+F4", XK_Alt_L, XK_F4},
        {"Ctrl+Break", XK_Control_L, XK_Pause},
        {"Ctrl+Scroll Lock", XK_Control_L, XK_Scroll_Lock},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        start("sleep");
        ASSERT_TRUE(wait_for("waiting=1"));
        fake_key(dpy, c.modifier, true);
        tap_key(dpy, c.key);
        fake_key(dpy, c.modifier, false);
        EXPECT_EQ(finish(), 0);
        EXPECT_FALSE(indicator_lit(dpy, "Scroll Lock")) << "a close request turned the toggle";
    }
}

// A key held when the focus goes away is let go of then: the server sends its release to the window
// that has the focus now. Keys sent to the window in the background (to its creator, freeglut, whose
// reports of keys go unused) do not get through.
TEST_F(KeyboardTest, LosingTheFocusLetsGoOfHeldKeysAndBackgroundKeysDoNotGetThrough) {
    start("keyhit");
    ASSERT_TRUE(wait_for("listening=1"));
    fake_key(dpy, XK_Shift_L, true);
    ASSERT_TRUE(wait_for("hit=100304"));
    Window other = create_plain_window(dpy, 900, 0, 100, 100);
    ASSERT_TRUE(focus_window(dpy, other, kTimeoutMs));
    EXPECT_TRUE(wait_for("hit=-100304")) << "the Shift held when the focus left stayed held";
    send_synthetic_key(XK_F1, true);
    send_synthetic_key(XK_F1, false);
    fake_key(dpy, XK_Shift_L, false); // the server's own Shift, released in the other window
    pause_ms(100);
    read_reports();
    EXPECT_EQ(seen.find("hit=-100304"), seen.rfind("hit=-100304")) << "Shift was let go of twice";
    EXPECT_FALSE(reported("hit=15104")) << "F1 came through without the focus";
    EXPECT_FALSE(reported("hit=-15104"));
    XDestroyWindow(dpy, other);
    XSync(dpy, False);
    EXPECT_EQ(close_window(), 0);
}

TEST_F(KeyboardTest, CapsLockTurnedOnOutsideIsSeenAndHeld) {
    start("locks");
    ASSERT_TRUE(wait_for("caps_before=0"));
    unsigned caps = lock_modifier(dpy, XK_Caps_Lock);
    set_modifier_locked(dpy, caps, true);
    go("caps_on");
    ASSERT_TRUE(wait_for("caps=-1")) << seen;
    EXPECT_TRUE(wait_for("caps_held=-1")) << "the display loop's lock sync did not press Caps Lock";
    set_modifier_locked(dpy, caps, false);
    go("caps_off");
    ASSERT_TRUE(wait_for("caps_off=0")) << seen;
    EXPECT_TRUE(wait_for("caps_held_off=0"));
    EXPECT_EQ(finish(), 0);
}

TEST_F(KeyboardTest, LockStatementsReachTheKeyboard) {
    start("set_locks");
    unsigned num = lock_modifier(dpy, XK_Num_Lock);
    ASSERT_NE(num, 0u);
    ASSERT_TRUE(wait_for("num=-1")) << seen;
    EXPECT_TRUE(modifier_locked(dpy, num)) << "Num Lock is not on as the X server sees it";
    EXPECT_TRUE(wait_for("scroll=-1"));
    EXPECT_TRUE(indicator_lit(dpy, "Scroll Lock"));
    go("off");
    ASSERT_TRUE(wait_for("num_off=0")) << seen;
    EXPECT_FALSE(modifier_locked(dpy, num));
    EXPECT_TRUE(wait_for("scroll_off=0"));
    EXPECT_FALSE(indicator_lit(dpy, "Scroll Lock"));
    EXPECT_EQ(finish(), 0);
}

// ---- keys as a PC keyboard gives them, through the "keys" probe ----

// Pressed after each combination: the probe reports what came before it. No key of the tables below:
// every other key has a row in the key table.
constexpr KeySym kMark = XK_Shift_R;

// What the probe reported between two marks: the marks' own entries are left out, and so are the
// lock sync's Num Lock press and release (which come when the display loop notices the lock).
struct key_segment {
    std::vector<long long> hits;   // key-hit codes
    std::vector<std::string> bios; // BIOS buffer entries, "ccss" in hex
    std::string port;              // the port queue's values in hex
    long long held = -1;           // codes held after the combination
};

std::string hex_pair(uint32_t character, uint32_t scan) {
    char text[8];
    snprintf(text, sizeof text, "%02x%02x", character & 0xFF, scan & 0xFF);
    return text;
}

struct KeyCombinationTest : KeyboardTest {
    long long marks = 0;
    size_t segment_start = 0; // where in seen the next segment's reports begin

    void start_keys() {
        start("keys");
        ASSERT_TRUE(wait_for("listening=1"));
    }
    // Presses the keys in order, holds them hold_ms, releases them in the order given, then the mark.
    key_segment send(const std::vector<KeySym> &presses, const std::vector<KeySym> &releases,
                     int hold_ms = 0) {
        for (KeySym k : presses) fake_key(dpy, k, true);
        if (hold_ms) pause_ms(hold_ms);
        for (KeySym k : releases) fake_key(dpy, k, false);
        tap_key(dpy, kMark);
        const std::string end = "end=" + std::to_string(++marks);
        EXPECT_TRUE(wait_for(end)) << "the mark did not come through: " << seen.substr(segment_start);
        size_t at = ("\n" + seen).find("\n" + end + "\n", segment_start);
        if (at == std::string::npos) return {};
        std::istringstream lines(seen.substr(segment_start, at - segment_start));
        segment_start = at + end.size() + 1;
        key_segment got;
        for (std::string line; std::getline(lines, line);) {
            size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            std::string key = line.substr(0, eq), value = line.substr(eq + 1);
            if (key == "hit") {
                long long hit = std::stoll(value);
                if (std::llabs(hit) != key_right_shift && std::llabs(hit) != key_num_lock)
                    got.hits.push_back(hit);
            } else if (key == "bios") {
                got.bios.push_back(value);
            } else if (key == "held") {
                got.held = std::stoll(value);
            } else if (key == "port") {
                for (size_t i = 0; i + 1 < value.size(); i += 2) {
                    const std::string byte = value.substr(i, 2);
                    if (byte != "36" && byte != "b6" && byte != "45" && byte != "c5") got.port += byte;
                }
            }
        }
        return got;
    }
};

struct modifier_column {
    const char *name;
    KeySym sym; // NoSymbol for none
    uint32_t code;
    int column;
    uint32_t scan;
};

const modifier_column kModifierColumns[] = {
    {"plain", NoSymbol, 0, key_col_plain, 0},
    {"Shift", XK_Shift_L, key_left_shift, key_col_shift, 0x2A},
    {"Ctrl", XK_Control_L, key_left_ctrl, key_col_ctrl, 0x1D},
    {"Alt", XK_Alt_L, key_left_alt, key_col_alt, 0x38},
};

// The scan code the key's press queues and its release queues + 0x80; 0 for none.
uint32_t scan_of(uint32_t code) {
    if (code < 256) return key_table[code][key_col_scan];
    const int row = key_row_two_byte + int(code >> 8);
    return key_table[row][key_col_plain] ? key_table[row][key_col_scan] : 0;
}

// What the BIOS buffer gets for a key taken as code while the modifier of column is held.
std::vector<std::string> bios_entries(uint32_t code, int column) {
    const int row = code < 256 ? int(code) : key_row_two_byte + int(code >> 8);
    const uint32_t scan = key_table[row][key_col_scan];
    if (code < 256 && scan == 0) return {hex_pair(code, 0)};
    if (code >= 256 && key_table[row][key_col_plain] == 0) return {hex_pair(0, code >> 8)};
    const uint32_t bios = key_table[row][column];
    if (bios == 0) return {};
    return {bios >= 256 ? hex_pair(0, bios >> 8) : hex_pair(bios, scan)};
}

std::string hex_scan(uint32_t scan) {
    char text[4];
    snprintf(text, sizeof text, "%02x", scan & 0xFF);
    return text;
}

// A key of the keyboard: what it is taken for without and with Shift (0 when it gives nothing).
struct key_case {
    const char *name;
    KeySym sym; // the keycode of this symbol is pressed
    uint32_t plain, shifted;
};

// Every modifier column for each key, pressed and released in nesting order; each expected result comes
// from the key table (the BIOS pairs and the scan codes) and from what the key types.
void check_every_column(KeyCombinationTest &t, const key_case &k, bool *insert_mode, long long locks_held) {
    for (const modifier_column &m : kModifierColumns) {
        SCOPED_TRACE(std::string(m.name) + "+" + k.name);
        if (m.code == key_left_alt && k.plain == key_f4) continue; // asks to close: a test of its own
        const uint32_t id = m.column == key_col_shift ? k.shifted : k.plain;
        std::vector<KeySym> presses{k.sym}, releases{k.sym};
        std::vector<long long> hits;
        std::string port;
        if (m.code) {
            presses.insert(presses.begin(), m.sym);
            releases.push_back(m.sym);
            hits.push_back(m.code);
            port += hex_scan(m.scan);
        }
        if (id) {
            hits.push_back(id);
            hits.push_back(-(long long)id);
            if (uint32_t scan = scan_of(id)) port += hex_scan(scan) + hex_scan(scan | 0x80);
        }
        if (m.code) {
            hits.push_back(-(long long)m.code);
            port += hex_scan(m.scan | 0x80);
        }
        if (id == key_insert && !m.code) *insert_mode = !*insert_mode;
        key_segment got = t.send(presses, releases);
        EXPECT_EQ(got.hits, hits);
        EXPECT_EQ(got.bios, id ? bios_entries(id, m.column) : std::vector<std::string>{});
        EXPECT_EQ(got.port, port);
        EXPECT_EQ(got.held, locks_held + (*insert_mode ? 1 : 0)) << "a key stayed held";
    }
}

TEST_F(KeyCombinationTest, EveryModifierColumnOfTheMainKeys) {
    const key_case keys[] = {
        {"1", XK_1, '1', '!'},
        {"2", XK_2, '2', '@'},
        {"3", XK_3, '3', '#'},
        {"4", XK_4, '4', '$'},
        {"5", XK_5, '5', '%'},
        {"6", XK_6, '6', '^'},
        {"7", XK_7, '7', '&'},
        {"8", XK_8, '8', '*'},
        {"9", XK_9, '9', '('},
        {"0", XK_0, '0', ')'},
        {"-", XK_minus, '-', '_'},
        {"=", XK_equal, '=', '+'},
        {"[", XK_bracketleft, '[', '{'},
        {"]", XK_bracketright, ']', '}'},
        {"\\", XK_backslash, '\\', '|'},
        {";", XK_semicolon, ';', ':'},
        {"'", XK_apostrophe, '\'', '"'},
        {"`", XK_grave, '`', '~'},
        {",", XK_comma, ',', '<'},
        {".", XK_period, '.', '>'},
        {"/", XK_slash, '/', '?'},
        {"Enter", XK_Return, 13, 13},
        {"Tab", XK_Tab, 9, 9}, // Shift+Tab has a key symbol of its own
        {"Backspace", XK_BackSpace, 8, 8},
        {"Space", XK_space, ' ', ' '},
        {"Escape", XK_Escape, 27, 27},
        {"F11", XK_F11, key_f11, key_f11},
        {"F12", XK_F12, key_f12, key_f12},
        {"Insert", XK_Insert, key_insert, key_insert},
        {"Delete", XK_Delete, key_delete, key_delete},
        {"Home", XK_Home, key_home, key_home},
        {"End", XK_End, key_end, key_end},
        {"Page Up", XK_Prior, key_page_up, key_page_up},
        {"Page Down", XK_Next, key_page_down, key_page_down},
        {"Left", XK_Left, key_left, key_left},
        {"Up", XK_Up, key_up, key_up},
        {"Right", XK_Right, key_right, key_right},
        {"Down", XK_Down, key_down, key_down},
    };
    start_keys();
    bool insert_mode = false;
    for (char letter = 'a'; letter <= 'z'; letter++) {
        const char name[2] = {letter, 0};
        check_every_column(*this, {name, KeySym(letter), uint32_t(letter), uint32_t(letter - 32)},
                           &insert_mode, 0);
    }
    for (int f = 0; f < 10; f++) {
        const std::string name = "F" + std::to_string(f + 1);
        const uint32_t code = key_f1 + 0x100 * uint32_t(f);
        check_every_column(*this, {name.c_str(), KeySym(XK_F1 + f), code, code}, &insert_mode, 0);
    }
    for (const key_case &k : keys) check_every_column(*this, k, &insert_mode, 0);
    EXPECT_EQ(close_window(), 0);
}

// The keypad types what its main-keyboard twins do: digits with Num Lock on (Shift then gives the
// cursor block), the cursor block with it off; keypad 5 without Num Lock gives nothing.
TEST_F(KeyCombinationTest, EveryModifierColumnOfTheKeypadWithNumLockOnAndOff) {
    struct keypad_key {
        const char *name;
        KeySym sym;
        uint32_t digit, cursor;
    };
    const keypad_key keypad[] = {
        {"keypad 0", XK_KP_0, '0', key_insert},      {"keypad 1", XK_KP_1, '1', key_end},
        {"keypad 2", XK_KP_2, '2', key_down},        {"keypad 3", XK_KP_3, '3', key_page_down},
        {"keypad 4", XK_KP_4, '4', key_left},        {"keypad 5", XK_KP_5, '5', 0},
        {"keypad 6", XK_KP_6, '6', key_right},       {"keypad 7", XK_KP_7, '7', key_home},
        {"keypad 8", XK_KP_8, '8', key_up},          {"keypad 9", XK_KP_9, '9', key_page_up},
        {"keypad .", XK_KP_Delete, '.', key_delete}, {"keypad /", XK_KP_Divide, '/', '/'},
        {"keypad *", XK_KP_Multiply, '*', '*'},      {"keypad -", XK_KP_Subtract, '-', '-'},
        {"keypad +", XK_KP_Add, '+', '+'},           {"keypad Enter", XK_KP_Enter, 13, 13},
    };
    const unsigned num = lock_modifier(dpy, XK_Num_Lock);
    ASSERT_NE(num, 0u);
    start_keys();
    bool insert_mode = false;
    for (bool num_lock : {true, false}) {
        SCOPED_TRACE(num_lock ? "Num Lock on" : "Num Lock off");
        set_modifier_locked(dpy, num, num_lock);
        // The display loop's lock sync presses Num Lock when it sees it on, and releases it when off.
        ASSERT_TRUE(wait_for(num_lock ? "hit=100300" : "hit=-100300")) << seen;
        for (const keypad_key &k : keypad) {
            key_case c{k.name, k.sym, num_lock ? k.digit : k.cursor, k.cursor};
            check_every_column(*this, c, &insert_mode, num_lock ? 1 : 0);
        }
    }
    EXPECT_EQ(close_window(), 0);
}

// The release of a key gives what its press gave, whatever was let go of first.
TEST_F(KeyCombinationTest, ModifierReleasedBeforeTheKeyLeavesNothingHeld) {
    struct order_case {
        const char *name;
        KeySym modifier, key;
        uint32_t modifier_code, key_code;
    };
    const order_case cases[] = {
        {"Shift+a", XK_Shift_L, XK_a, key_left_shift, 'A'},
        {"Shift+1", XK_Shift_L, XK_1, key_left_shift, '!'},
        {"Ctrl+a", XK_Control_L, XK_a, key_left_ctrl, 'a'},
        {"Ctrl+3", XK_Control_L, XK_3, key_left_ctrl, '3'},
        {"Ctrl+Enter", XK_Control_L, XK_Return, key_left_ctrl, 13},
        {"Ctrl+Space", XK_Control_L, XK_space, key_left_ctrl, ' '},
        {"Ctrl+Delete", XK_Control_L, XK_Delete, key_left_ctrl, key_delete},
        {"Alt+a", XK_Alt_L, XK_a, key_left_alt, 'a'},
        {"Alt+F1", XK_Alt_L, XK_F1, key_left_alt, key_f1},
    };
    start_keys();
    for (const order_case &c : cases) {
        SCOPED_TRACE(c.name);
        key_segment got = send({c.modifier, c.key}, {c.modifier, c.key});
        const long long m = c.modifier_code, k = c.key_code;
        EXPECT_EQ(got.hits, (std::vector<long long>{m, k, -m, -k}));
        EXPECT_EQ(got.held, 0) << "a key stayed held";
    }
    EXPECT_EQ(close_window(), 0);
}

// A held key repeats as presses, each buffered, and is released once; the port queue holds its make
// code once.
TEST_F(KeyCombinationTest, HeldKeyRepeatsAsPressesOnly) {
    start_keys();
    key_segment got = send({XK_a}, {XK_a}, 1000);
    ASSERT_GE(got.hits.size(), 3u) << "no auto-repeat within a second";
    EXPECT_EQ(got.hits.back(), -'a');
    got.hits.pop_back();
    EXPECT_EQ(got.hits, std::vector<long long>(got.hits.size(), 'a'))
        << "a release came while the key was down";
    EXPECT_EQ(got.bios, std::vector<std::string>(got.hits.size(), "611e"));
    EXPECT_EQ(got.port, "1e9e");
    EXPECT_EQ(got.held, 0);
    EXPECT_EQ(close_window(), 0);
}

// The lock and modifier state the keyboard has when the program starts is there at its first statement,
// and a Shift the window never saw pressed is still let go of.
TEST_F(KeyboardTest, CapsLockAndShiftFromBeforeTheStartAreSeenAtTheFirstStatement) {
    unsigned caps = lock_modifier(dpy, XK_Caps_Lock);
    set_modifier_locked(dpy, caps, true);
    fake_key(dpy, XK_Shift_L, true);
    start("startup");
    ASSERT_TRUE(wait_for("shift_held=-1")) << seen;
    EXPECT_TRUE(reported("caps=-1"));
    EXPECT_TRUE(reported("caps_held=-1"));
    fake_key(dpy, XK_Shift_L, false);
    go("released");
    EXPECT_TRUE(wait_for("shift_held_after=0")) << "the Shift held at the start stayed held";
    EXPECT_EQ(finish(), 0);
}

} // namespace
