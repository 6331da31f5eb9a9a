// The display frame builder: one display pass (lock hand-shake, reservation, composition, publication),
// the frame buffers, the 32-bit and palette page composition, and the program's display statements.
// Text pages are composed in text_frame.cpp. Runs on the display thread, or on the program thread while
// automatic display is off.
#include "display_frames.h"

#include "display_order.h"
#include "hardware_commands.h"
#include "libzv/platform/platform.h"
#include "libzv/runtime_flags.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/src/logging/logging.h"
#include "libzv/src/process/ticks.h"
#include "libzv/src/threads/glut-main-thread.h"
#include "libzv/text/fonts.h"
#include "libzv/video/images.h"
#include "libzv/video/palettes.h"
#include "libzv/video/screen.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

display_frame_record display_frame[3];
std::atomic<int64_t> display_frame_order_next{1};
std::atomic<int64_t> last_hardware_display_frame_order{0};

std::atomic<int32_t> H3C0_blink_enable{1};
std::atomic<int32_t> force_display_update{0};
std::atomic<int32_t> display_called{0};

namespace {
// Start with one-byte buffers, so a first comparison always sees a size change.
uint8_t screen_last_start[1];
uint8_t pixeldata_start[1];
} // namespace

uint8_t *screen_last = screen_last_start;
int64_t screen_last_size = 1;
uint8_t *pixeldata = pixeldata_start;
int64_t pixeldatasize = 1;
uint32_t paldata[256];
int32_t last_cursor_column = -1, last_cursor_row = -1;
int32_t last_blink_phase = 0, last_cursor_phase = 0;
int32_t x_monitor = 0, y_monitor = 0;
uint32_t *display_surface_offset = nullptr;

namespace {

// A screen change asked to hold off: agree, and let it run.
void grant_display_lock() {
    int32_t requested = 1;
    if (lock_display.compare_exchange_strong(requested, 2)) {
        flags_notify_all();
        platform_sleep_ms(0);
    }
}

// The last time the 32-bit page was found equal to a frame (or copied into one): the program's quiet
// spell then, the page's pixels and the frame's order. While that spell lasts and that frame is still
// the newest, the page needs no comparing: only the program thread changes images, and it changes none
// during a spell. Builder only.
struct page_match {
    uint64_t spell = 0; // even: no spell, no trust
    const uint8_t *pixels = nullptr;
    int64_t order = 0;
    bool still_holds(uint64_t now, const uint8_t *page_pixels, int64_t newest_order) const {
        return (spell & 1) != 0 && spell == now && pixels == page_pixels && order == newest_order;
    }
};
page_match page_matched;

// Marks the pass done. Only a thread waiting for this pass needs waking (one whose display request it
// ended, or one that cleared display_called to see the next pass), not every flag waiter at 30 passes a
// second.
void finish_display_pass(bool requested) {
    if (display_called.exchange(1) == 0 || requested) flags_notify_all();
}

// Reserves a record: FRAME_BUILDING with the next order. The window thread may take a ready record at
// the same moment, so the claim is a compare-exchange and a lost one picks again. -1 when none is left.
int32_t reserve_frame() {
    for (;;) {
        int32_t i = display_frame_pick();
        if (i < 0) return -1;
        int32_t seen = display_frame[i].state.load(std::memory_order_acquire);
        if (seen != FRAME_FREE && seen != FRAME_READY) continue;
        if (!display_frame[i].state.compare_exchange_strong(seen, FRAME_BUILDING, std::memory_order_acq_rel))
            continue;
        display_frame[i].order.store(display_frame_order_next.fetch_add(1));
        return i;
    }
}

// A snapshot of the visible page's record, taken while the table cannot move. False when there is no
// visible page.
bool snapshot_display_page(img_struct *out) {
    std::lock_guard<std::mutex> hold(img_table_mutex);
    img_struct *p = display_page.load();
    uint32_t i = display_page_index.load();
    if (!p || !img || i == 0 || i >= nimg || !p->in_use || !p->pixels) return false;
    page_reads_begin();
    *out = *p;
    page_reads_end();
    return true;
}

// The pixel size of the page's frame; false for a page that gives no picture (no cells, or a text page
// whose font has no fixed cell size).
bool frame_size(const img_struct &page, int32_t *w, int32_t *h) {
    int64_t x = page.width, y = page.height;
    if (page.mode == 0) {
        if (page.font < 0 || page.font > lastfont) return false;
        x *= fontwidth[page.font];
        y *= fontheight[page.font];
    }
    if (x <= 0 || y <= 0) return false;
    *w = int32_t(x);
    *h = int32_t(y);
    return true;
}

compose_result compose_display_page(display_frame_record &rec) {
    img_struct page;
    if (!snapshot_display_page(&page)) return compose_result::unchanged;
    if (!frame_size(page, &x_monitor, &y_monitor)) return compose_result::unchanged;
    if (page.mode == 0) return display_compose_text_page(page, rec);
    if (page.pixel_bits == 32) return display_compose_32bit_page(page, rec);
    return display_compose_palette_page(page, rec);
}

// Replaces a copy buffer by one of new_size bytes; the old one stays when the new cannot be allocated.
bool replace_copy_buffer(uint8_t *&buffer, int64_t &size, int64_t new_size, uint8_t *start_buffer) {
    auto *fresh = static_cast<uint8_t *>(calloc(size_t(new_size), 1));
    if (!fresh) {
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_LIBZV, "Display frame skipped: no memory for a %lld-byte page copy",
                  (long long)new_size);
        return false;
    }
    if (buffer != start_buffer) free(buffer);
    buffer = fresh;
    size = new_size;
    return true;
}

} // namespace

#if defined(__SANITIZE_THREAD__)
extern "C" void AnnotateIgnoreReadsBegin(const char *file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char *file, int line);
// Records a write of size bytes by this thread; the size is signed as in GCC's built-in of this name.
extern "C" void __tsan_write_range(void *addr, long size);
#endif

void page_reads_begin() {
#if defined(__SANITIZE_THREAD__)
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
#endif
}

void page_reads_end() {
#if defined(__SANITIZE_THREAD__)
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#endif
}

void page_copy(void *to, const void *page_from, size_t bytes) {
    page_reads_begin();
    memcpy(to, page_from, bytes);
    page_reads_end();
#if defined(__SANITIZE_THREAD__)
    // The span above hid the writes too: they are told to the sanitizer as this thread's, here.
    __tsan_write_range(to, long(bytes));
#endif
}

int32_t display_frame_pick() {
    int32_t pick = -1;
    int64_t oldest = 0;
    for (int32_t i = 0; i < 3; ++i) {
        if (display_frame[i].state.load(std::memory_order_acquire) != FRAME_READY) continue;
        int64_t o = display_frame[i].order.load();
        if (pick < 0 || o < oldest) pick = i, oldest = o;
    }
    for (int32_t i = 0; i < 3; ++i)
        if (display_frame[i].state.load(std::memory_order_acquire) == FRAME_FREE) pick = i;
    return pick;
}

int32_t display_frame_newest_shown_or_ready() {
    int32_t pick = -1;
    int64_t newest = 0;
    for (int32_t i = 0; i < 3; ++i) {
        int32_t s = display_frame[i].state.load(std::memory_order_acquire);
        if (s != FRAME_SHOWN && s != FRAME_READY) continue;
        int64_t o = display_frame[i].order.load();
        if (pick < 0 || o > newest) pick = i, newest = o;
    }
    return pick;
}

bool display_frame_grow(display_frame_record &rec) {
    const int64_t bytes = int64_t(x_monitor) * y_monitor * 4;
    if (bytes > rec.capacity) {
        free(rec.pixels);
        rec.pixels = static_cast<uint32_t *>(malloc(size_t(bytes)));
        if (!rec.pixels) {
            rec.capacity = 0;
            rec.width = rec.height = 0;
            display_surface_offset = nullptr;
            LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_LIBZV, "Display frame skipped: no memory for a %d x %d frame",
                      x_monitor, y_monitor);
            return false;
        }
        rec.capacity = bytes;
    }
    rec.width = x_monitor;
    rec.height = y_monitor;
    display_surface_offset = rec.pixels;
    return true;
}

compose_result display_compose_32bit_page(const img_struct &page, display_frame_record &rec) {
    const int64_t bytes = int64_t(page.width) * page.height * 4;
    // Read before the page: a spell that still lasts at the next pass lasted all through this one.
    const uint64_t spell = program_quiet_spell.load();
    bool changed = true;
    if (!force_display_update.load() && screen_last_valid.load()) {
        int32_t prev = display_frame_newest_shown_or_ready();
        if (prev >= 0) {
            const display_frame_record &p = display_frame[prev];
            if (int64_t(p.width) * p.height * 4 == bytes) {
                if (displayorder_screen.load() == 0) {
                    changed = false;
                } else if (page_matched.still_holds(spell, page.pixels, p.order.load())) {
                    changed = false; // no image has changed since the page matched this frame
                } else {
                    page_reads_begin();
                    changed = memcmp(p.pixels, page.pixels, size_t(bytes)) != 0;
                    page_reads_end();
                    if (!changed) page_matched = {spell, page.pixels, p.order.load()};
                }
            }
        }
    }
    if (!changed) return compose_result::unchanged;
    if (!display_frame_grow(rec)) return compose_result::failed;
    page_copy(display_surface_offset, page.pixels, size_t(bytes));
    page_matched = {spell, page.pixels, rec.order.load()};
    return compose_result::finished;
}

compose_result display_compose_palette_page(const img_struct &page, display_frame_record &rec) {
    if (!page.palette) return compose_result::unchanged;
    const int64_t bytes = int64_t(page.width) * page.height;
    const int32_t entries = page.pixel_bits >= 8 ? 256 : 1 << page.pixel_bits;
    if (page.mode == 10) {
        // The mode's pseudo-colours flash: entries 4 to 7 hold the chosen colours, 0 to 3 what shows now.
        const int32_t phase = (GetTicks() & 512) ? 1 : 0;
        // Its write into the page's palette is the builder's by design too; the span hides it.
        page_reads_begin();
        for (int32_t i = 0; i < 4; ++i) {
            uint32_t chosen = page.palette[4 + i];
            if (chosen < 9) page.palette[i] = pal_mode10[phase][chosen];
        }
        page_reads_end();
    }
    bool changed;
    if (pixeldatasize != bytes) {
        if (!replace_copy_buffer(pixeldata, pixeldatasize, bytes, pixeldata_start))
            return compose_result::failed;
        changed = true;
    } else if (force_display_update.load()) {
        changed = true;
    } else if (displayorder_screen.load() == 0) {
        changed = false;
    } else {
        page_reads_begin();
        changed = memcmp(page.pixels, pixeldata, size_t(bytes)) != 0 ||
                  memcmp(page.palette, paldata, size_t(entries) * 4) != 0 || !screen_last_valid.load();
        page_reads_end();
    }
    if (!changed) return compose_result::unchanged;
    if (!display_frame_grow(rec)) return compose_result::failed;
    page_copy(pixeldata, page.pixels, size_t(bytes));
    page_copy(paldata, page.palette, size_t(entries) * 4);
    uint32_t *out = display_surface_offset;
    for (int64_t i = 0; i < bytes; ++i) out[i] = paldata[pixeldata[i]];
    return compose_result::finished;
}

void display() {
    // Only a pass that starts after the program asked for the screen ends the request: one already under
    // way may have read the page before the program finished drawing it.
    const bool requested = autodisplay.load() == -1;
    grant_display_lock();
    if (screen_hide.load()) {
        finish_display_pass(requested);
        return;
    }
    if (lock_display.load() == 0) {
        const int32_t r = reserve_frame();
        if (r < 0) {
            gui_alert("Software frame buffer: Failed to find available frame");
            return;
        }
        display_frame_record &rec = display_frame[r];
        const compose_result result = compose_display_page(rec);
        const int64_t order = rec.order.load();
        if (result == compose_result::finished) {
            force_display_update.store(0);
            screen_last_valid.store(1);
            rec.state.store(FRAME_READY, std::memory_order_release);
            last_hardware_display_frame_order.store(order, std::memory_order_release);
            platform_window_wake(); // the window thread may be resting with nothing to draw
        } else {
            // A skipped frame leaves the copies half-updated: the next pass composes from scratch.
            if (result == compose_result::failed) screen_last_valid.store(0);
            last_hardware_display_frame_order.store(order, std::memory_order_release);
            rec.state.store(FRAME_FREE, std::memory_order_release);
            // Waiting hardware commands are drawn with the order they belong to, which just moved.
            if (hardware_commands_pending() > 0) platform_window_wake();
        }
    }
    grant_display_lock();
    int32_t pending = -1;
    if (requested) autodisplay.compare_exchange_strong(pending, 0);
    finish_display_pass(requested);
}

void display_frames_reset() {
    for (auto &rec : display_frame) {
        rec.state.store(FRAME_FREE);
        rec.order.store(0);
        rec.width = rec.height = 0;
    }
    display_frame_order_next.store(1);
    last_hardware_display_frame_order.store(0);
    H3C0_blink_enable.store(1);
    force_display_update.store(0);
    display_called.store(0);
    page_matched = {};
    if (screen_last != screen_last_start) free(screen_last);
    screen_last = screen_last_start;
    screen_last_size = 1;
    if (pixeldata != pixeldata_start) free(pixeldata);
    pixeldata = pixeldata_start;
    pixeldatasize = 1;
    memset(paldata, 0, sizeof paldata);
    last_cursor_column = last_cursor_row = -1;
    last_blink_phase = last_cursor_phase = 0;
    x_monitor = y_monitor = 0;
    display_surface_offset = nullptr;
}

void sub__display() {
    if (screen_hide.load()) return;
    if (autodisplay.load() != 0) {
        // The display thread's next pass turns -1 into 0. Once the runtime stops, no pass comes.
        autodisplay.store(-1);
        while (autodisplay.load() != 0 && !stop_program.load()) platform_sleep_ms(1);
        return;
    }
    display();
}

void sub__autodisplay() {
    autodisplay.store(1);
}

int32_t func__autodisplay() {
    return autodisplay.load() ? -1 : 0;
}

void display_now() {
    if (autodisplay.load() != 0) {
        // The first pass to end after the call may have begun before it and read the page before the
        // program finished drawing; the display thread's pass after that one began after the call.
        for (int pass = 0; pass < 2; ++pass) {
            display_called.store(0);
            while (!display_called.load() && !stop_program.load()) platform_sleep_ms(1);
        }
        return;
    }
    display();
}
