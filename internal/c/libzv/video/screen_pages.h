// The page table's bookkeeping shared by the screen statements: growing the table, freeing pages,
// choosing the current images and resetting a page's text window. Program thread.
#pragma once

#include <cstdint>

struct img_struct;

// Makes the page table at least n entries long (new entries 0). False after raising an error.
bool grow_page_table(uint32_t n);
// Frees every page's image (page 0's only when it is not a program image, which just stops being a
// page), leaving one empty entry.
void discard_pages();
// Frees every page from 1 up except keep_index; current images that named a freed page fall back to
// page 0.
void discard_pages_except(uint32_t keep_index);
// Index i becomes the visible page, the destination and the source.
void set_current_images(uint32_t i);
void set_display_page(uint32_t i);
// Text window 1 to rows - 1 (at least 1); a cursor below the window's rows goes to row 1.
void reset_text_window(img_struct *im);
