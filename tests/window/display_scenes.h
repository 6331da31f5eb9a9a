// What the display probe puts on its screen and what the display tests expect to see: shared by both
// sides so the test composes its expected picture independently of the runtime's frame builder.
#pragma once

#include <cstdint>

// Text printed on the start-up 80 x 25 screen: 1-based row and column, colours 0-15, text.
struct text_item {
    int row, column, foreground, background;
    const char *text;
};
inline constexpr text_item kTextItems[] = {
    {1, 1, 15, 1, "Average colour"},
    {3, 10, 14, 4, "\xB0\xB1\xB2\xDB box \xC9\xCD\xBB"},
    {12, 30, 10, 0, "0123456789 ABC xyz"},
    {25, 60, 0, 7, "bottom right ->"},
};

// The 32-bit 800 x 600 screen's pattern, every pixel different in its neighbourhood.
inline uint32_t pattern32(int x, int y) {
    return 0xFF000000u | uint32_t((x * 7) & 255) << 16 | uint32_t((y * 3) & 255) << 8 |
           uint32_t((x ^ y) & 255);
}
// The mode-13 screen's palette indices.
inline uint8_t pattern13(int x, int y) {
    return uint8_t((x + 2 * y) & 255);
}

// The blending scenario: a 32-bit 800 x 600 screen of kBlendBackground, and two kBlendSide-square
// hardware images of kHalfRed put over it at kBlendY: the first at kBlendedX as it is made, blending
// by its alpha, the second at kUnblendedX with its blending switched off.
inline constexpr uint32_t kBlendBackground = 0xFF0000FFu, kHalfRed = 0x80FF0000u;
inline constexpr int kBlendedX = 100, kUnblendedX = 300, kBlendY = 50, kBlendSide = 50;

// The stress scenario's screens: mode 13 filled with index 4, an 800 x 600 32-bit image filled with
// kStressBlue, the text screen cleared to background 2.
inline constexpr uint32_t kStressBlue = 0xFF1020F0u;

// The layers scenario's second screen, made while the software screen is not drawn.
inline constexpr uint32_t kLayersGreen = 0xFF20C040u;

// Screens whose scaling to the 1280 x 1024 test display is exact: tall (bars left and right with square
// pixels, 4 x 2 stretched), wide (bars top and bottom), and small (2 x and 3 x with automatic scaling).
inline constexpr int kTallWidth = 320, kTallHeight = 512;
inline constexpr int kWideWidth = 640, kWideHeight = 256;
inline constexpr int kSmallWidth = 320, kSmallHeight = 200;
