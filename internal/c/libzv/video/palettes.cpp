// The palettes as the runtime uses them: the constant tables with alpha 255, and the mode-10
// pseudo-colours of both blink phases.
#include "palettes.h"

uint32_t palette_256[256];
uint32_t palette_64[64];
uint32_t pal_mode10[2][9];

void palettes_init() {
    for (int i = 0; i < 256; i++) palette_256[i] = vga_default_palette[i] | 0xFF000000;
    for (int i = 0; i < 64; i++) palette_64[i] = ega_palette[i] | 0xFF000000;
    static const uint32_t phases[2][9] = {
        {0, 0, 0, 0x808080, 0x808080, 0x808080, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
        {0, 0x808080, 0xFFFFFF, 0, 0x808080, 0xFFFFFF, 0, 0x808080, 0xFFFFFF},
    };
    for (int p = 0; p < 2; p++)
        for (int i = 0; i < 9; i++) pal_mode10[p][i] = phases[p][i];
}
