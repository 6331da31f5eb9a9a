// The screen: the page table of a legacy text or graphics mode, or a program image made the screen;
// which page is drawn on and which is shown; the mode default colours, the legacy palette and colour
// statements, the width statement and page copies. Program thread.
#pragma once

#include <atomic>
#include <cstdint>

extern int32_t sub_screen_keep_page0;           // page 0 is a program image that survives a mode change
extern int32_t sub_screen_width_in_characters;  // pending text-screen columns, -1 none
extern int32_t sub_screen_height_in_characters; // pending text-screen rows, -1 none
extern int32_t sub_screen_font;                 // pending text-screen font, -1 none
extern int32_t width8050switch;                 // the cursor statement may switch 80 x 25 to 80 x 50 once
extern int32_t width_lprint;                    // printer line width
// Cleared by every effective screen change. The program thread writes; the display side reads.
extern std::atomic<int32_t> screen_last_valid;

// Start-up state of this module (tests call it to start again).
void screen_init();

// mode (negative: an image handle), colour switch, active page, visual page, refresh; passed bits 0-4.
void zvg_screen(int32_t mode, int32_t color_switch, int32_t active_page, int32_t visual_page, int32_t refresh,
                int32_t passed);
// device 0 screen, 2 printer; columns, rows, console buffer columns and rows; passed bits 0-3.
void zvsub_width(int32_t device, int32_t columns, int32_t rows, int32_t buffer_columns, int32_t buffer_rows,
                 int32_t passed);
// Copies all cells of page or image src onto dst (same size and cell format).
void sub_pcopy(int32_t src, int32_t dst);
// Sets a palette entry of the destination by attribute; passed 0 restores the default palette.
void zvg_palette(int32_t attribute, int32_t color, int32_t passed);
// Foreground, background, border; passed bits 0-2.
void zvg_sub_color(uint32_t foreground, uint32_t background, uint32_t border, int32_t passed);
// The mode's default colours on the destination; draw_color follows.
void defaultcolors();
