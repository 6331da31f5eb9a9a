// freeglut's keyboard callbacks. freeglut hands Ctrl+letter over as a control character and the main
// Delete key as character 127; both are turned back into keys here so the key table decides what the
// BIOS buffer gets.
#include "glut_keys.h"

#include "../display/window_state.h"
#include "key_codes.h"
#include "key_intake.h"

#include <GL/freeglut.h>

void key_ascii_with_modifiers(int key, int down, int modifiers) {
    if (modifiers & GLUT_ACTIVE_CTRL) {
        if (key == 10)
            key = 13;
        else if (key >= 1 && key <= 26)
            key += (modifiers & GLUT_ACTIVE_SHIFT) ? 64 : 96;
    }
    if (key == 127) {
        if (down)
            keydown_vk(key_delete);
        else
            keyup_vk(key_delete);
        return;
    }
    const uint32_t code = uint32_t(key) & 0xFF;
    if (down)
        keydown_ascii(code);
    else
        keyup_ascii(code);
}

uint32_t key_code_for_special(int key) {
    if (key >= GLUT_KEY_F1 && key <= GLUT_KEY_F10) return key_f1 + 0x100 * uint32_t(key - GLUT_KEY_F1);
    switch (key) {
    case GLUT_KEY_F11:
        return key_f11;
    case GLUT_KEY_F12:
        return key_f12;
    case GLUT_KEY_LEFT:
        return key_left;
    case GLUT_KEY_UP:
        return key_up;
    case GLUT_KEY_RIGHT:
        return key_right;
    case GLUT_KEY_DOWN:
        return key_down;
    case GLUT_KEY_PAGE_UP:
        return key_page_up;
    case GLUT_KEY_PAGE_DOWN:
        return key_page_down;
    case GLUT_KEY_HOME:
        return key_home;
    case GLUT_KEY_END:
        return key_end;
    case GLUT_KEY_INSERT:
        return key_insert;
    // On X11 the keypad's Delete (Num Lock off) arrives here while the main Delete arrives as character
    // 127; both are the Delete key.
    case GLUT_KEY_DELETE:
        return key_delete;
    case GLUT_KEY_SHIFT_L:
        return key_left_shift;
    case GLUT_KEY_SHIFT_R:
        return key_right_shift;
    case GLUT_KEY_CTRL_L:
        return key_left_ctrl;
    case GLUT_KEY_CTRL_R:
        return key_right_ctrl;
    case GLUT_KEY_ALT_L:
        return key_left_alt;
    case GLUT_KEY_ALT_R:
        return key_right_alt;
    default:
        return 0;
    }
}

void key_special_with_focus(int key, int down, bool has_focus) {
    const uint32_t code = key_code_for_special(key);
    if (code == 0) return;
    // In the background only the release of a held key gets through, so nothing stays held when the
    // focus went away between press and release.
    if (!has_focus && !(down == 0 && keyheld(code))) return;
    if (down)
        keydown_vk(code);
    else
        keyup_vk(code);
}

void GLUT_key_ascii(int key, int down) {
    key_ascii_with_modifiers(key, down, glutGetModifiers());
}

void GLUT_key_special(int key, int down) {
    key_special_with_focus(key, down, func__hasfocus() != 0);
}

void GLUT_KEYBOARD_FUNC(unsigned char key, int, int) {
    GLUT_key_ascii(key, 1);
}

void GLUT_KEYBOARDUP_FUNC(unsigned char key, int, int) {
    GLUT_key_ascii(key, 0);
}

void GLUT_SPECIAL_FUNC(int key, int, int) {
    GLUT_key_special(key, 1);
}

void GLUT_SPECIALUP_FUNC(int key, int, int) {
    GLUT_key_special(key, 0);
}
