// Keys the platform layer reads from the window itself (every key on X11; Pause and Break elsewhere):
// each press and its release become one runtime key code, which key intake records. Window thread.
#pragma once

struct platform_key_event;

// A press, an auto-repeat or a release from the layer. A key's release and its repeats give the code its
// press gave, whatever the modifiers are by then; a release of a key whose press never came here gets
// through only when its code is held (a modifier start-up found down).
void layer_key_event(const platform_key_event &event);
// Tests: no key pressed.
void layer_keys_reset_for_tests();
