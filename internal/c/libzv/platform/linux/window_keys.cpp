// The window's keys on X11, read from the layer's own connection: each key event becomes what the
// runtime takes a key for, from its key symbols and the modifiers the event carries. One connection
// keeps presses and releases in the server's order, and with detectable auto-repeat (set at adoption) a
// held key repeats as presses alone.
#include "window_x11.h"

#include "../platform.h"

#include <GL/freeglut.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <bitset>

namespace {

// Keys the server has sent a press of and no release yet (by keycode). Window thread, under the lock.
std::bitset<256> keys_down;

KeySym keysym_at(Display *dpy, unsigned keycode, unsigned state) {
    KeySym sym = NoSymbol;
    unsigned consumed = 0;
    if (!XkbLookupKeySym(dpy, KeyCode(keycode), state, &consumed, &sym)) sym = NoSymbol;
    return sym;
}

// The modifier keys, by the symbol of their first level: Shift turns Alt into Meta on the second.
int modifier_key(KeySym base) {
    switch (base) {
    case XK_Shift_L:
        return GLUT_KEY_SHIFT_L;
    case XK_Shift_R:
        return GLUT_KEY_SHIFT_R;
    case XK_Control_L:
        return GLUT_KEY_CTRL_L;
    case XK_Control_R:
        return GLUT_KEY_CTRL_R;
    case XK_Alt_L:
        return GLUT_KEY_ALT_L;
    case XK_Alt_R:
        return GLUT_KEY_ALT_R;
    default:
        return 0;
    }
}

// The keys without a character, numbered as the window layer's special-key callback numbers them. The
// keypad's twins (Num Lock off, or Shift with it on) are the same keys.
int special_key(KeySym sym) {
    if (sym >= XK_F1 && sym <= XK_F12) return GLUT_KEY_F1 + int(sym - XK_F1);
    switch (sym) {
    case XK_Left:
    case XK_KP_Left:
        return GLUT_KEY_LEFT;
    case XK_Up:
    case XK_KP_Up:
        return GLUT_KEY_UP;
    case XK_Right:
    case XK_KP_Right:
        return GLUT_KEY_RIGHT;
    case XK_Down:
    case XK_KP_Down:
        return GLUT_KEY_DOWN;
    case XK_Prior:
    case XK_KP_Prior:
        return GLUT_KEY_PAGE_UP;
    case XK_Next:
    case XK_KP_Next:
        return GLUT_KEY_PAGE_DOWN;
    case XK_Home:
    case XK_KP_Home:
        return GLUT_KEY_HOME;
    case XK_End:
    case XK_KP_End:
        return GLUT_KEY_END;
    case XK_Insert:
    case XK_KP_Insert:
        return GLUT_KEY_INSERT;
    case XK_Delete:
    case XK_KP_Delete:
        return GLUT_KEY_DELETE;
    case XK_KP_Begin:
        return GLUT_KEY_BEGIN;
    case XK_Num_Lock:
        return GLUT_KEY_NUM_LOCK;
    default:
        return 0;
    }
}

// The character a key symbol types, 0 for none. Shift+Tab has a symbol of its own; the keypad's keys
// type what their main-keyboard twins do.
uint32_t character_of(KeySym sym) {
    if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return uint32_t(sym); // Latin-1
    if (sym >= 0x1000100 && sym <= 0x110FFFF) return uint32_t(sym - 0x1000000);             // Unicode
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return uint32_t('0' + (sym - XK_KP_0));
    switch (sym) {
    case XK_BackSpace:
        return 8;
    case XK_Tab:
    case XK_ISO_Left_Tab:
    case XK_KP_Tab:
        return 9;
    case XK_Linefeed:
        return 10;
    case XK_Return:
    case XK_KP_Enter:
        return 13;
    case XK_Escape:
        return 27;
    case XK_KP_Space:
        return ' ';
    case XK_KP_Multiply:
        return '*';
    case XK_KP_Add:
        return '+';
    case XK_KP_Separator:
        return ',';
    case XK_KP_Subtract:
        return '-';
    case XK_KP_Decimal:
        return '.';
    case XK_KP_Divide:
        return '/';
    case XK_KP_Equal:
        return '=';
    default:
        return 0;
    }
}

// What the key of the event is, read with the event's modifiers. The character is the one Shift and the
// lock keys make of the key, without Ctrl or Alt: the runtime's key table makes the control and Alt
// codes from the key and the modifiers it holds.
platform_key_event identify(Display *dpy, const XKeyEvent &key, bool press) {
    platform_key_event event{platform_key_none, 0, key.keycode & 0xFF, press ? 1 : 0};
    const bool ctrl = (key.state & ControlMask) != 0;
    const KeySym as_typed = keysym_at(dpy, key.keycode, key.state);
    // Ctrl turns Pause into Break; Ctrl+Scroll Lock is the Break of keyboards without a Pause key.
    if (as_typed == XK_Break || (ctrl && (as_typed == XK_Pause || as_typed == XK_Scroll_Lock))) {
        event.key = platform_key_break;
        return event;
    }
    if (as_typed == XK_Pause) {
        event.key = platform_key_pause;
        return event;
    }
    const unsigned group_only = key.state & (0x3u << 13); // the keyboard group bits of the state
    if (int modifier = modifier_key(keysym_at(dpy, key.keycode, group_only))) {
        event.key = platform_key_special;
        event.value = uint32_t(modifier);
        return event;
    }
    const KeySym sym = keysym_at(dpy, key.keycode, key.state & ~unsigned(ControlMask | Mod1Mask));
    if (int special = special_key(sym)) {
        event.key = platform_key_special;
        event.value = uint32_t(special);
    } else if (uint32_t character = character_of(sym)) {
        event.key = platform_key_character;
        event.value = character;
    }
    return event;
}

} // namespace

bool x11_key_event(Display *dpy, const XKeyEvent &key, bool press, platform_key_event *event) {
    const unsigned keycode = key.keycode & 0xFF;
    const bool repeat = press && keys_down[keycode];
    keys_down[keycode] = press;
    *event = identify(dpy, key, press);
    // Every release goes on, whatever it reads as now: the runtime releases what the press was.
    if (!press) return true;
    // Scroll Lock alone turns the layer's toggle, once per press; the runtime sees the toggle, not the key.
    if (event->key == platform_key_none && keysym_at(dpy, key.keycode, key.state) == XK_Scroll_Lock) {
        if (!repeat) platform_scroll_lock_flip();
        return false;
    }
    return event->key != platform_key_none;
}

int x11_keys_released(platform_key_event *events) {
    int count = 0;
    for (unsigned keycode = 1; keycode < keys_down.size(); keycode++) {
        if (!keys_down[keycode]) continue;
        keys_down[keycode] = false;
        events[count++] = platform_key_event{platform_key_none, 0, keycode, 0};
    }
    return count;
}
