// The image table: every drawing surface is an img_struct record in one growable table, named by a
// handle (-index) or, for screen pages, by a page number. Holds the record, the table and its free list,
// the three current images, and image creation, copying and freeing. Program thread only, except where
// a declaration says otherwise.
#pragma once

#include "image_handles.h" // every image operation takes handles of both kinds

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

struct mem_lock;

// flags
constexpr uint32_t IMG_FREE_PALETTE = 1; // the palette belongs to the record
constexpr uint32_t IMG_SCREEN_PAGE = 2;  // the record is a page of the screen
constexpr uint32_t IMG_FREE_PIXELS = 4;  // the cell memory belongs to the record

// The largest width or height a record holds.
constexpr int64_t img_max_side = 65535;
// The largest width or height of a text image: its cells are addressed by the signed 16-bit cursor and
// text-window fields.
constexpr int64_t img_max_text_side = 32767;
inline int64_t img_max_side_of_mode(int32_t mode) {
    return mode == 0 ? img_max_text_side : img_max_side;
}

struct img_struct {
    struct mem_lock *mem_lock; // lock of the memory-block facility; null when none
    int64_t mem_lock_id;       // nonzero while that lock is live
    uint8_t in_use;
    uint8_t is_text;    // cells are character/attribute pairs; width and height count characters
    uint8_t is_console; // stands for the process's console window
    uint16_t width;
    uint16_t height;
    uint8_t pixel_bytes; // 1 palette index, 2 text cell, 4 colour 0xAARRGGBB
    uint8_t pixel_bits;  // 1, 2, 4, 8, 16 (text) or 32
    uint32_t color_mask; // (1 << pixel_bits) - 1 below 32 bits, else 0xFFFFFFFF
    uint16_t mode;       // 0 text, 1, 2, 7 to 13, 256 (8-bit image), 32 (32-bit image)
    uint32_t default_color;
    uint32_t background_color;
    uint32_t draw_color;
    int32_t font;
    int16_t print_top_row; // text window, 1-based rows, inclusive
    int16_t print_bottom_row;
    int16_t cursor_column; // 1-based
    int16_t cursor_row;
    uint8_t cursor_visible;
    uint8_t cursor_first_line;
    uint8_t cursor_last_line;
    uint8_t *pixels; // width * height * pixel_bytes bytes, rows top to bottom
    uint32_t flags;
    uint32_t *palette;   // 256 entries 0xAARRGGBB; null for 32-bit images
    int32_t clear_color; // palette index shown as transparent, -1 none
    uint8_t blend_off;
    uint8_t cursor_held; // the last print filled the line; the next print wraps first
    uint8_t print_mode;  // 1 glyph only, 2 background only, 3 both
    int32_t view_left, view_top, view_right, view_bottom; // viewport, inclusive pixels
    int32_t view_origin_x, view_origin_y;
    float last_x, last_y; // graphics cursor
    uint8_t coord_mode;   // 0 pixels, 1 viewport, 2 viewport and world window
    float window_scale_x, window_scale_y;
    float window_offset_x, window_offset_y;
    float window_x1, window_y1, window_x2, window_y2;
    double draw_angle;
    double draw_scale;
};

// The table: nimg records, nextimg the next never-used index; fimg the freed indices (nfimg room,
// lastfimg the top, -1 empty). Growing moves every record: hold img_table_mutex to read a record from
// another thread (the display side holds it while it reads the visible page).
extern img_struct *img;
extern uint32_t nimg;
extern uint32_t nextimg;
extern uint32_t *fimg;
extern uint32_t nfimg;
extern int32_t lastfimg;
// Held by the program thread while the table moves, and by the display side while it reads the visible
// page's record.
extern std::mutex img_table_mutex;

// Screen pages: page[n] is the image index of page n, 0 when not created.
extern uint32_t *page;
extern uint32_t pages;

// The current images. Each pointer addresses the record of its index and is re-derived when the table
// moves. The program thread writes all six; the display side reads display_page under img_table_mutex.
extern uint32_t write_page_index, read_page_index;
extern img_struct *write_page, *read_page;
extern std::atomic<uint32_t> display_page_index;
extern std::atomic<img_struct *> display_page;
// The console's image, -1 when there is none (always, in this runtime).
extern int32_t console_image;

// Start-up: the zeroed table of 4096 records, the free stack, and indices 0 and 1 taken and marked
// invalid. Frees the table of an earlier start (only tests start twice).
void images_init();

// A fresh index whose record is zeroed but for in_use. Critical error 502 when the table cannot grow,
// 503 when the free stack cannot.
uint32_t newimg();
// Releases a live index (its memory is the caller's); 1 done, 0 out of range or not in use.
int32_t freeimg(uint32_t i);
// A new record over caller-owned cells; the index, or 0 for a bad size or mode.
uint32_t imgframe(uint8_t *pixels, int32_t width, int32_t height, int32_t mode);
// A new image with its own zeroed (graphics) or blank (text) cells; the index, or 0.
uint32_t imgnew(int32_t width, int32_t height, int32_t mode);
// A new 32-bit image that takes over pixels (from malloc, width * height values, every one written by
// the caller), as imgnew would have made it but without allocating and copying. The index, or 0 (the
// pixels then stay the caller's).
uint32_t imgadopt32(uint8_t *pixels, int32_t width, int32_t height);
// Frees an image's own cells and palette and its index, without the checks of sub__freeimage.
void imgrelease(uint32_t i);
// Resets an existing record's settings, cursor and coordinates, and clears its cells.
void imgrevert(uint32_t i);
// Makes sure screen page n exists. 0 when it could not be made (its entry stays 0).
int32_t validatepage(int32_t n);
// Loads the default palette of the record's mode (nothing for 32-bit images).
void restorepalette(img_struct *im);

// Resolves an optional image handle: not passed the destination; negative -index (error 258 unless live);
// a page number through validatepage. Returns the index, or 0 after raising an error.
uint32_t resolve_image_handle(int32_t handle, int32_t passed);
// True for a live index of the table.
inline bool image_index_valid(uint32_t i) {
    return i < nextimg && img[i].in_use;
}

int32_t func__newimage(int32_t width, int32_t height, int32_t mode, int32_t passed);
void sub__freeimage(int32_t handle, int32_t passed);
int32_t func__copyimage(int32_t handle, int32_t mode, int32_t passed);
int32_t func__dest();
void sub__dest(int32_t handle);
int32_t func__source();
void sub__source(int32_t handle);
int32_t func__display();
int32_t func__width(int32_t handle, int32_t passed);
int32_t func__height(int32_t handle, int32_t passed);
int32_t func__pixelsize(int32_t handle, int32_t passed);
void freeallimages();
