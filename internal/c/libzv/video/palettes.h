// The default palettes of the legacy screen modes: the VGA 256-colour set, the EGA 64-colour set and
// the mode-10 pseudo-colours, filled once at start-up and read-only afterwards.
#pragma once

#include <cstdint>

// 0xAARRGGBB, alpha 255.
extern uint32_t palette_256[256];
extern uint32_t palette_64[64];
// [blink phase][pseudo-colour]: the nine mode-10 colours for each phase.
extern uint32_t pal_mode10[2][9];

// The constant tables the start-up copies: 6-bit DAC levels widened to 8 bits, no alpha.
extern const uint32_t vga_default_palette[256];
extern const uint32_t ega_palette[64];

// Start-up: copies the constant tables and gives every entry alpha 255; fills pal_mode10.
void palettes_init();
