// A program unit for the keyboard tests. Its routine does what ZV_PROBE asks and reports on standard
// output, one "key=value" line per fact; steps that wait for the test wait for the file ZV_GO_DIR/<step>.
//   sleep    (with ZV_SCREEN set: on an 800 x 600 32-bit screen) waits for keys with sub_sleep(0, 0) over and
//   over; after each wait reports "woke=N", the
//            wall-clock time it returned ("woke_ns") and what zvs_inkey then reads ("inkey=", hex bytes)
//   keyhit   reports every key-hit code as it comes ("hit=N")
//   keys     reports every key-hit code ("hit=N") and every BIOS buffer entry ("bios=", hex bytes) as
//            they come; after the release of the right Shift, the test's mark between two key
//            combinations, it
//            reports the codes held ("held=N") and the port queue ("port=", hex bytes, then emptied),
//            then "end=N" for the Nth mark. Alt+Enter is an ordinary Enter here.
//   startup  reports at its first statement whether Caps Lock is on and held and whether the left
//            Shift is held, then (after "released") when that Shift is no longer held
//   locks    reports when Caps Lock turned on outside is seen, then when it is off again
//   set_locks  turns Num Lock and Scroll Lock on, then (after "off") off again
//   tap      no window: taps the key ZV_KEY (a keysym name) through XTEST and reports the wall-clock time
//            of the press ("pressed_ns"); the latency benchmark's helper
#include "libzv/display/window_state.h"
#include "libzv/keyboard/key_codes.h"
#include "libzv/keyboard/key_intake.h"
#include "libzv/keyboard/key_wait.h"
#include "libzv/keyboard/lock_keys.h"
#include "libzv/program_end.h"
#include "libzv/runtime_flags.h"
#include "libzv/src/strings/zvs.h"
#include "libzv/startup.h"
#include "libzv/video/images.h"
#include "libzv/video/screen.h"
#include "probe_support.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <time.h>

namespace {

long long wall_clock_ns() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

bool poll_until(const std::function<bool()> &done, int timeout_ms = 10000) {
    for (int waited = 0; waited < timeout_ms && !stop_program_state(); waited += 5) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// Everything the BIOS buffer holds, as hex bytes.
std::string read_all_keys() {
    std::string hex;
    const uint32_t mark = zvs_tmp_list_nexti;
    for (;;) {
        const zvs *k = zvs_inkey();
        if (!k || k->length == 0) break;
        char byte[4];
        for (int32_t i = 0; i < k->length; i++) {
            snprintf(byte, sizeof byte, "%02x", k->chars[i]);
            hex += byte;
        }
        zvs_cleanup_temps(mark, 0);
    }
    zvs_cleanup_temps(mark, 0);
    return hex;
}

void sleep_loop() {
    for (int n = 1; !stop_program_state(); n++) {
        probe_report("waiting", n);
        sub_sleep(0, 0);
        long long at = wall_clock_ns();
        if (stop_program_state()) break;
        probe_report("woke_ns", at);
        probe_report("woke", n);
        printf("inkey=%s\n", read_all_keys().c_str());
        fflush(stdout);
    }
}

void keyhit_loop() {
    probe_report("listening", 1);
    while (!stop_program_state()) {
        int32_t hit = func__keyhit();
        if (hit)
            probe_report("hit", hit);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string hex_bytes(const uint8_t *bytes, int32_t count) {
    std::string hex;
    char byte[4];
    for (int32_t i = 0; i < count; i++) {
        snprintf(byte, sizeof byte, "%02x", bytes[i]);
        hex += byte;
    }
    return hex;
}

void report_bios_entries() {
    uint8_t pair[2];
    while (bios_keyboard_buffer_take(&pair[0], &pair[1])) printf("bios=%s\n", hex_bytes(pair, 2).c_str());
    fflush(stdout);
}

void keys_loop() {
    fullscreen_allowedmode = -1;
    constexpr int32_t mark_release = -int32_t(key_right_shift);
    probe_report("listening", 1);
    for (long long marks = 1; !stop_program_state();) {
        int32_t hit = func__keyhit();
        if (!hit) {
            report_bios_entries();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        probe_report("hit", hit);
        if (hit != mark_release) continue;
        // Every entry of the combination before the mark was made before the mark's release.
        report_bios_entries();
        probe_report("held", keyheld_count());
        uint8_t port[256];
        printf("port=%s\n", hex_bytes(port, port60h_copy(port)).c_str());
        port60h_clear();
        probe_report("end", marks++);
    }
}

void startup_state() {
    probe_report("caps", func__capslock());
    probe_report("caps_held", func__keydown(key_caps_lock));
    probe_report("shift_held", func__keydown(key_left_shift));
    wait_for_go("released");
    poll_until([] { return func__keydown(key_left_shift) == 0; });
    probe_report("shift_held_after", func__keydown(key_left_shift));
}

void locks() {
    probe_report("caps_before", func__capslock());
    wait_for_go("caps_on");
    poll_until([] { return func__capslock() == -1 && func__keydown(key_caps_lock) == -1; });
    probe_report("caps", func__capslock());
    probe_report("caps_held", func__keydown(key_caps_lock));
    wait_for_go("caps_off");
    poll_until([] { return func__capslock() == 0 && func__keydown(key_caps_lock) == 0; });
    probe_report("caps_off", func__capslock());
    probe_report("caps_held_off", func__keydown(key_caps_lock));
}

void set_locks() {
    sub__numlock(1);
    sub__scrolllock(1);
    probe_report("num", func__numlock());
    probe_report("scroll", func__scrolllock());
    wait_for_go("off");
    sub__numlock(2);
    sub__scrolllock(2);
    probe_report("num_off", func__numlock());
    probe_report("scroll_off", func__scrolllock());
}

void tap() {
    Display *dpy = XOpenDisplay(nullptr);
    const char *name = getenv("ZV_KEY");
    KeyCode kc = dpy ? XKeysymToKeycode(dpy, XStringToKeysym(name ? name : "x")) : 0;
    if (!kc) {
        probe_report("pressed_ns", 0);
        return;
    }
    XSync(dpy, False);
    probe_report("pressed_ns", wall_clock_ns());
    XTestFakeKeyEvent(dpy, kc, True, CurrentTime);
    XTestFakeKeyEvent(dpy, kc, False, CurrentTime);
    XSync(dpy, False);
    XCloseDisplay(dpy);
}

} // namespace

void set_dynamic_info() {
    if (probe_scenario() == "tap") screen_hide_startup = 1;
}

void ZVMAIN(void *) {
    std::string s = probe_scenario();
    if (s == "locks")
        locks();
    else if (s == "startup")
        startup_state();
    else if (s == "set_locks")
        set_locks();
    else if (s == "tap")
        tap();
    if (s != "sleep" && s != "keyhit" && s != "keys") end_program_now();
    if (s == "sleep") {
        // ZV_SCREEN set: wait with the tool's 800 x 600 32-bit screen shown instead of the text screen.
        if (getenv("ZV_SCREEN")) zvg_screen(func__newimage(800, 600, 32, 1), 0, 0, 0, 0, 1);
        sleep_loop();
    } else if (s == "keys")
        keys_loop();
    else
        keyhit_loop();
    // Only a close request ends these: park as the statement boundary would.
    end();
}
