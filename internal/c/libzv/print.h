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

void zvs_print(zvs *s, int32_t newline);
void makefit(zvs *s);
void newline();
void tab();
int32_t func__printwidth(zvs *s, int32_t handle, int32_t passed);
int32_t func_pos(int32_t);
int32_t func_csrlin();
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
