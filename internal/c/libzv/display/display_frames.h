// Display frames: the builder turns the visible page into a self-contained 32-bit picture and publishes
// it in one of three records; the window thread shows the newest. The records rotate between the two
// without a lock: each state change is one atomic store, FRAME_READY published with release order after
// the pixels and size are written, states read with acquire order.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

struct img_struct;

constexpr int32_t FRAME_FREE = 1;     // not in use, may be reserved
constexpr int32_t FRAME_BUILDING = 2; // reserved by the builder, being composed
constexpr int32_t FRAME_READY = 3;    // complete, not yet shown
constexpr int32_t FRAME_SHOWN = 4;    // taken by the window thread, its texture is on screen

struct display_frame_record {
    std::atomic<int32_t> state{FRAME_FREE};
    std::atomic<int64_t> order{0}; // given at reservation; larger is newer
    uint32_t *pixels = nullptr;    // rows top to bottom, 0xAARRGGBB
    int32_t width = 0, height = 0;
    int64_t capacity = 0; // bytes allocated for pixels; only grows
};

// The three records. Only the builder reserves, fills and discards; only the window thread shows and
// frees the ones a newer frame replaced.
extern display_frame_record display_frame[3];
// The order the next reservation receives.
extern std::atomic<int64_t> display_frame_order_next;
// The order of the last reservation the builder finished or discarded: a change tells the window
// thread to draw again.
extern std::atomic<int64_t> last_hardware_display_frame_order;

// ---- control flags ----

// 1: attribute bit 7 makes a text character blink and backgrounds have 8 colours; 0: bit 7 is part of a
// 16-colour background. The program side writes; the builder reads.
extern std::atomic<int32_t> H3C0_blink_enable;
// Set: the next palette or 32-bit frame is built even if the page did not change. Window-state code
// sets it; every completed build clears it.
extern std::atomic<int32_t> force_display_update;
// Set to 1 by every display pass except one that found no record to reserve. The builder writes;
// display_now clears it and waits for it.
extern std::atomic<int32_t> display_called;

// ---- composition state: the builder's own, kept between builds ----

extern uint8_t *screen_last;     // the text cells (character, attribute) of the last text frame
extern int64_t screen_last_size; // its bytes
extern uint8_t *pixeldata;       // the elements of the last palette page
extern int64_t pixeldatasize;    // its bytes
extern uint32_t paldata[256];    // the palette used for the last text or palette frame
// The 0-based cursor cell and the blink and cursor phases of the last text frame.
extern int32_t last_cursor_column, last_cursor_row;
extern int32_t last_blink_phase, last_cursor_phase;
// The pixel size and pixel buffer of the frame being composed.
extern int32_t x_monitor, y_monitor;
extern uint32_t *display_surface_offset;

// What composing a page came to.
enum class compose_result {
    finished,  // the frame holds the new picture
    unchanged, // nothing changed: the reservation is given back
    failed,    // a buffer could not be allocated (logged): the frame is skipped like an unchanged one
};

// ---- the builder ----

// One display pass: grants a pending screen change, reserves a record, composes the visible page into
// it and publishes it, or gives the reservation back when nothing changed. The display thread calls it
// while automatic display is on; the program thread (through sub__display and display_now) while off.
void display();

// The record a reservation takes: the highest-numbered free one, else the oldest ready one; -1 when
// every record is being built or shown.
int32_t display_frame_pick();
// The newest record (largest order) that is shown or ready, -1 when none is.
int32_t display_frame_newest_shown_or_ready();
// Makes the record hold an x_monitor x y_monitor frame (its buffer only grows) and points
// display_surface_offset at it. False, with a log line, when the buffer cannot be allocated.
bool display_frame_grow(display_frame_record &rec);

// Composition of the three page kinds into a reserved record; page is a copy of the visible page's
// record taken under img_table_mutex (its cells and palette are the live ones).
compose_result display_compose_text_page(const img_struct &page, display_frame_record &rec);
compose_result display_compose_32bit_page(const img_struct &page, display_frame_record &rec);
compose_result display_compose_palette_page(const img_struct &page, display_frame_record &rec);

// Around the builder's reads of the visible page, which the program thread draws into meanwhile: a frame
// is a snapshot of whatever the page holds at that moment, by design. Under ThreadSanitizer they tell it
// to overlook this thread's accesses (a suppression cannot match them: by the time the program thread
// writes, the reader's stack has usually left the sanitizer's history); elsewhere they do nothing. The
// sanitizer then overlooks this thread's writes as well, so no write into a frame record or into the
// builder's copies belongs inside: those go through page_copy. Keep the span narrow: nothing that
// blocks, shows a box or starts a thread inside.
void page_reads_begin();
void page_reads_end();
// memcpy from the visible page into the builder's own memory (a frame, the copies kept for comparison):
// the reads of the page are overlooked as above, the writes are checked like any other.
void page_copy(void *to, const void *page_from, size_t bytes);

// Start-up values of the records, the orders, the flags above and the composition state. The records'
// buffers are kept for reuse. Only while no display pass runs (start-up and tests).
void display_frames_reset();

// ---- program statements ----

// Shows the screen now: with automatic display on, hands one pass to the display thread, waits for it
// and leaves automatic display off; with it off, runs a pass on this thread. Nothing while hidden.
void sub__display();
// Automatic display back on.
void sub__autodisplay();
// -1 while automatic display is on (or a request is pending), else 0.
int32_t func__autodisplay();
// Waits for a display pass that began after the call when automatic display is on, else runs a pass.
void display_now();
