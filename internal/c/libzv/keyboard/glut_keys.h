// freeglut's keyboard callbacks, registered where the platform layer does not read the window's keys
// itself (Windows; on X11 the layer's own connection delivers them, see layer_keys.h): they turn
// freeglut's key values into runtime key codes for key intake. Window thread.
#pragma once

#include <cstdint>

void GLUT_KEYBOARD_FUNC(unsigned char key, int x, int y);
void GLUT_KEYBOARDUP_FUNC(unsigned char key, int x, int y);
void GLUT_SPECIAL_FUNC(int key, int x, int y);
void GLUT_SPECIALUP_FUNC(int key, int x, int y);

// The callbacks' shared bodies; down is 1 for a press, 0 for a release. They read the modifiers and the
// focus themselves, so call them only from inside a freeglut callback.
void GLUT_key_ascii(int key, int down);
void GLUT_key_special(int key, int down);

// The same with the modifiers (freeglut's GLUT_ACTIVE_* bits) and the focus given, for callers outside a
// callback.
void key_ascii_with_modifiers(int key, int down, int modifiers);
void key_special_with_focus(int key, int down, bool has_focus);
// The key code of a freeglut special key, 0 for keys the runtime ignores.
uint32_t key_code_for_special(int key);
