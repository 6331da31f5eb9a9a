// Fonts: the per-handle width, height and flag tables, the built-in 8 x 8 and 8 x 16 code page 437
// glyph sets (one byte a pixel), drawing one character at the destination's text cursor, font selection
// and queries, and the code page 437 / Unicode conversions. The tables are filled at start-up and read by
// the program thread and the display side.
#pragma once

#include "codepage437.h"

#include <cstdint>

struct img_struct;

// Indexed by font handle, lastfont + 1 entries. Handles below 32 are built-in (8, 9, 14 to 17).
extern int32_t *font;
extern int32_t *fontwidth;  // 0: variable width
extern int32_t *fontheight; // line height
extern int32_t *fontflags;  // 8 no edge blending, 16 monospaced, 32 Unicode code points, 64 auto-monospace
extern int32_t lastfont;

// 256 glyphs of 8 x 8 and 8 x 16 bytes, row by row; 255 ink, 0 background.
extern uint8_t charset8x8[256 * 64];
extern uint8_t charset8x16[256 * 128];

// Code page 437 to Unicode: another name for the one table of codepage437.h.
inline constexpr const uint16_t (&codepage437_to_unicode16)[256] = codepage437_unicode_table;

// Start-up: the tables with 49 zeroed entries and the six built-in handles.
void fonts_init();
// Start-up: expands the built-in glyph sets into charset8x8 and charset8x16.
void charsets_init();

// Draws character c at the destination's cursor cell (the part inside the image); the cursor does not
// move.
void printchr(int32_t c);
// Advance width of c in the destination's font.
int32_t chrwidth(uint32_t c);
// Sets the record's font and resets its cursor and text window. Returns 1.
int32_t selectfont(int32_t f, img_struct *im);
// Font statement and query; passed bit 0: image handle (else the destination). A text screen page
// changes the font of every page and keeps its cursor.
void sub__font(int32_t f, int32_t handle, int32_t passed);
int32_t func__font(int32_t handle, int32_t passed);
// passed bit 0: font given (else the destination's font).
int32_t func__fontwidth(int32_t f, int32_t passed);
int32_t func__fontheight(int32_t f, int32_t passed);
// Print mode statement (1 fill, 2 glyph only, 3 background only; stored as 3, 1, 2) and query;
// passed bit 0: image handle.
void sub__printmode(int32_t mode, int32_t handle, int32_t passed);
int32_t func__printmode(int32_t handle, int32_t passed);

// Converts n input bytes of kind 1 (code page 437), 16 or 32 into kind 16 or 32 units, then a zero
// unit. Returns the bytes written before the zero.
int32_t convert_unicode(int32_t in_kind, const void *in, int32_t n, int32_t out_kind, void *out);
// The first code page 437 byte mapping to u, 0 when none does.
uint8_t unicode_to_cp437(uint32_t u);
// Text of font f (n characters) into UTF-16 in unicode16_buf. Returns the byte count.
int32_t convert_text_to_utf16(int32_t f, const void *text, int32_t n);
// Replaced by a larger buffer when a conversion needs more room: a pointer into it lasts until the next
// conversion. Program thread.
extern uint8_t *unicode16_buf;
extern int32_t unicode16_buf_size;
