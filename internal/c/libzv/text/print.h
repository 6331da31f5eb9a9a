// Printing at the destination's text cursor: line advance with scrolling of the text window, fitting
// items on a line, control characters, wrapping, print zones, column and space items, the text-window
// and cursor statements and the cursor queries. Program thread.
#pragma once

#include <cstdint>

struct zvs;
struct img_struct;

extern int32_t no_control_characters;  // one internal print shows control characters as glyphs
extern int32_t no_control_characters2; // sub__controlchr switched interpretation off
extern int32_t tab_spc_cr_size;        // 1 printing to the screen, 2 to a file
// Printer output: while lprint is set printing goes to the printer page lprint_image (a handle).
extern int32_t lprint, lprint_image, lprint_buffered, lpos;

// Prints s at the destination's cursor (newline non-zero: end with a line advance). s is not released:
// the statement that built it does that.
void zvs_print(zvs *s, int32_t newline);
// A line advance first when s would not fit on the rest of the current line. s is not released.
void makefit(zvs *s);
// The destination's cursor to the start of the next row, scrolling the text window at its last row.
void newline();
// To the next print zone (14 columns).
void tab();
int32_t func__printwidth(zvs *s, int32_t handle, int32_t passed);
int32_t func_pos(int32_t);
int32_t func_csrlin();
// The column and space items: temporaries of spaces, after a carriage return when the item continues on
// the next line. Error 6 outside -32768..32767.
zvs *func_tab(int64_t column);
zvs *func_spc(int32_t count);
// passed bit 0: rows given.
void zvg_sub_view_print(int32_t top, int32_t bottom, int32_t passed);
// passed bits 0-4 for the five arguments.
void zvg_sub_locate(int32_t row, int32_t column, int32_t shown, int32_t first_line, int32_t last_line,
                    int32_t passed);
void sub__controlchr(int32_t v);
int32_t func__controlchr();
// Printer pages go nowhere: there is no printer.
void sub__printimage(int32_t handle);

// The image's size in text cells: columns (pixels for a variable-width font) and rows.
int32_t text_columns(const img_struct *im);
int32_t text_rows(const img_struct *im);
// Variable-width fonts: moves the cursor to the next multiple of zone pixels on its row, filling the
// skipped span with the background unless glyphs print without it; a line advance when the stop lies
// outside the image. Returns whether the line advanced.
bool advance_to_pixel_stop(int32_t zone);
