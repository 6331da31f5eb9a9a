// The page table's bookkeeping: growing it, freeing pages with the memory they own, the current images,
// a page's text window, and copying one page onto another.
#include "screen_pages.h"

#include "images.h"
#include "libzv/src/errors/error_handle.h"
#include "screen.h"

#include <cstdlib>
#include <cstring>

namespace {

// The index of a page number or image handle for a page copy; 0 after raising an error.
uint32_t pcopy_index(int32_t v) {
    if (v >= 0) return validatepage(v) ? page[v] : 0;
    // Negating in 64 bits keeps the lowest int32_t value defined: it becomes 2147483648, which
    // fits the unsigned index.
    uint32_t i = uint32_t(-int64_t(v));
    if (image_index_valid(i)) return i;
    error(5);
    return 0;
}

} // namespace

bool grow_page_table(uint32_t n) {
    if (pages >= n) return true;
    // realloc may move the table, so no pointer into page may be kept across this call. On failure
    // the old table and its length remain in force.
    auto *grown = static_cast<uint32_t *>(realloc(page, size_t(n) * sizeof(uint32_t)));
    if (!grown) {
        error(502);
        return false;
    }
    page = grown;
    // New entries must be 0, because the discard functions take any other value for an image to
    // release.
    memset(&page[pages], 0, size_t(n - pages) * sizeof(uint32_t));
    pages = n;
    return true;
}

void discard_pages() {
    for (uint32_t n = 1; n < pages; n++)
        if (page[n]) imgrelease(page[n]);
    if (page[0]) {
        if (sub_screen_keep_page0)
            img[page[0]].flags &= ~IMG_SCREEN_PAGE;
        else
            imgrelease(page[0]);
    }
    sub_screen_keep_page0 = 0;
    // Only the count shrinks; the allocation stays for grow_page_table to resize. The write, read
    // and display images are not touched here, so they have to be chosen anew afterwards, as
    // make_page0 does.
    pages = 1;
    page[0] = 0;
}

void discard_pages_except(uint32_t keep_index) {
    for (uint32_t n = 1; n < pages; n++) {
        uint32_t i = page[n];
        if (!i || i == keep_index) continue;
        // Current images move to page 0 before the release, so that none is left pointing at the
        // freed image. The table keeps its length, and freed slots become 0.
        if (write_page_index == i) write_page_index = page[0], write_page = &img[page[0]];
        if (read_page_index == i) read_page_index = page[0], read_page = &img[page[0]];
        if (display_page_index.load() == i) set_display_page(page[0]);
        imgrelease(i);
        page[n] = 0;
    }
}

void set_current_images(uint32_t i) {
    set_display_page(i);
    write_page_index = read_page_index = i;
    write_page = read_page = &img[i];
}

void set_display_page(uint32_t i) {
    display_page_index.store(i);
    display_page.store(&img[i]);
}

void reset_text_window(img_struct *im) {
    im->print_top_row = 1;
    int32_t rows = im->is_text ? im->height : int32_t(uint32_t(im->height) / uint32_t(im->font));
    // A cursor on the last row stays, although the window ends one row above it: with 25 rows, row
    // 25 is kept and row 26 goes to 1.
    if (im->cursor_row > rows) im->cursor_row = 1;
    im->print_bottom_row = int16_t(rows - 1 < 1 ? 1 : rows - 1);
}

void sub_pcopy(int32_t src, int32_t dst) {
    if (error_pending()) return;
    uint32_t s = pcopy_index(src);
    if (!s) return;
    uint32_t d = pcopy_index(dst);
    if (!d || s == d) return;
    const img_struct *from = &img[s];
    img_struct *to = &img[d];
    // One-byte cells are copied unconverted, so the destination's mask must be at least as large
    // as the source's: mask 15 into 255 is accepted, 255 into 15 raises error 5.
    bool same_shape = from->pixel_bytes == to->pixel_bytes && from->width == to->width &&
                      from->height == to->height &&
                      (from->pixel_bytes != 1 || to->color_mask >= from->color_mask);
    if (!same_shape) {
        error(5);
        return;
    }
    memcpy(to->pixels, from->pixels, size_t(from->width) * from->height * from->pixel_bytes);
}
