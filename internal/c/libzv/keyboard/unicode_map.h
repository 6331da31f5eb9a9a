// The code page 437 to Unicode mapping that keys and the program use: it starts as the code page's
// table and the program may change entries (sub__mapunicode). Program thread writes; key intake reads.
#pragma once

#include <cstdint>

extern uint16_t codepage437_unicode_map[256];
