// The PCX decoder's built-in 16-colour palettes (0xRRGGBB): monochrome, CGA (palette 1, low intensity)
// and the default EGA colours.
#include "pcx.h"

// clang-format off
const uint32_t PCXImage::Palette::MONO_PALETTE[16] = {
    0x000000, 0xFFFFFF, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000,
    0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000,
};

const uint32_t PCXImage::Palette::CGA_PALETTE[16] = {
    0x000000, 0x00AAAA, 0xAA00AA, 0xAAAAAA, 0x000000, 0x000000, 0x000000, 0x000000,
    0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000,
};

const uint32_t PCXImage::Palette::EGA_PALETTE[16] = {
    0x000000, // 0 black
    0x0000A8, // 1 blue
    0x00A800, // 2 green
    0x00A8A8, // 3 cyan
    0xA80000, // 4 red
    0xA800A8, // 5 magenta
    0xA85400, // 6 brown
    0xA8A8A8, // 7 light grey
    0x545454, // 8 dark grey
    0x5454FE, // 9 light blue
    0x54FE54, // 10 light green
    0x54FEFE, // 11 light cyan
    0xFE5454, // 12 light red
    0xFE54FE, // 13 light magenta
    0xFEFE54, // 14 yellow
    0xFEFEFE, // 15 white
};
// clang-format on
