// The screen statement: mode changes that rebuild the page table (text pages over the emulated video
// memory, graphics pages, or a program image as page 0), and the choice of the active and visual page.
#include "screen.h"

#include "images.h"
#include "libzv/display_loop.h"
#include "libzv/keyboard/function_keys.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/src/storage/cmem.h"
#include "libzv/text/fonts.h"
#include "pixels.h"
#include "screen_pages.h"

#include <cstdlib>
#include <cstring>

int32_t sub_screen_keep_page0 = 0;
int32_t sub_screen_width_in_characters = -1;
int32_t sub_screen_height_in_characters = -1;
int32_t sub_screen_font = -1;
int32_t width8050switch = 1;
int32_t width_lprint = 80;
std::atomic<int32_t> screen_last_valid{0};

namespace {

constexpr int64_t video_text_offset = 0xB8000;
constexpr int64_t video_graphics_offset = 0xA0000;
constexpr int64_t video_memory_bytes = 65536;

// The active page of the last screen call, whose graphics state a newly chosen active page inherits.
int32_t previous_active_page = 0;

struct screen_size {
    int32_t columns, rows;
};

// The screen in characters: page 0's size in its font's cells, or its cells for a text page.
screen_size measure_screen() {
    if (!page[0]) return {0, 0};
    const img_struct *p0 = &img[page[0]];
    if (p0->is_text) return {p0->width, p0->height};
    int32_t fw = fontwidth[p0->font] ? fontwidth[p0->font] : 1;
    int32_t fh = fontheight[p0->font] ? fontheight[p0->font] : 1;
    return {p0->width / fw, p0->height / fh};
}

// Makes index i page 0 and the visible page, the destination and the source.
void make_page0(uint32_t i) {
    img[i].flags |= IMG_SCREEN_PAGE;
    page[0] = i;
    set_current_images(i);
}

struct text_screen {
    int32_t columns, rows, font;
};

// The text screen a mode-0 change builds: from the pending sizes of the width statement when there are
// any, else from the old screen's size.
text_screen choose_text_screen(screen_size old) {
    text_screen t;
    int32_t &pw = sub_screen_width_in_characters, &ph = sub_screen_height_in_characters,
            &pf = sub_screen_font;
    if (pw != -1 && ph != -1 && pf != -1) {
        t = {pw, ph, pf};
        pw = ph = pf = -1;
    } else if (pw != -1) {
        t = {pw, 25, 16};
        if (old.rows == 43) t.rows = 43, t.font = 14;
        if (old.rows == 50) t.rows = 50, t.font = 8;
        if (t.columns == 40) t.font++;
        pw = -1;
    } else if (ph != -1) {
        t = {80, ph, ph == 43 ? 14 : ph == 50 ? 8 : 16};
        if (old.columns == 40) t.columns = 40, t.font++;
        ph = -1;
    } else if ((old.columns == 80 || old.columns == 40) && (old.rows == 50 || old.rows == 43)) {
        t = {old.columns, old.rows, old.columns == 40 ? 9 : 8};
    } else if (old.columns == 40 && old.rows == 25) {
        t = {40, 25, 17};
    } else {
        t = {80, 25, 16};
    }
    return t;
}

void build_text_screen(screen_size old) {
    text_screen t = choose_text_screen(old);
    int64_t page_bytes = int64_t(t.columns) * t.rows * 2;
    if (t.columns == 40 && t.rows == 25) t.font = 17, page_bytes = 2048;
    if (t.columns == 80 && t.rows == 25) t.font = 16, page_bytes = 4096;
    int64_t fit = video_memory_bytes / page_bytes;
    if (fit > 8) fit = 8;
    if (!grow_page_table(8)) return;
    uint8_t *video = cmem + video_text_offset;
    for (int32_t n = 0; n < 8; n++) {
        uint32_t i =
            n < fit ? imgframe(video + n * page_bytes, t.columns, t.rows, 0) : imgnew(t.columns, t.rows, 0);
        if (!i) {
            // The screen cannot exist without its pages.
            error(502);
            return;
        }
        selectfont(t.font, &img[i]);
        img[i].flags |= IMG_SCREEN_PAGE;
        page[n] = i;
    }
    for (int64_t b = 0; b < video_memory_bytes; b += 2) video[b] = 0x20, video[b + 1] = 0x07;
    make_page0(page[0]);
}

uint32_t build_graphics_page0(int32_t mode, screen_size old) {
    if (mode == 13) {
        uint8_t *video = cmem + video_graphics_offset;
        uint32_t i = imgframe(video, 320, 200, 13);
        if (i) memset(video, 0, 64000);
        return i;
    }
    int32_t width = 640, height = 200, font8_columns = 0, font8_rows = 0;
    switch (mode) {
    case 12:
    case 11:
        height = 480, font8_columns = 80, font8_rows = 60;
        break;
    case 10:
    case 9:
        height = 350, font8_columns = 80, font8_rows = 43;
        break;
    case 7:
    case 1:
        width = 320;
        break;
    default:
        break; // 8 and 2: 640 x 200
    }
    uint32_t i = imgnew(width, height, mode);
    if (i && font8_columns && old.columns == font8_columns && old.rows == font8_rows) selectfont(8, &img[i]);
    return i;
}

void change_mode(int32_t mode) {
    screen_size old = measure_screen();
    discard_pages();
    if (mode < 0) {
        make_page0(uint32_t(-mode));
        sub_screen_keep_page0 = 1;
    } else if (mode == 0) {
        build_text_screen(old);
    } else {
        uint32_t i = build_graphics_page0(mode, old);
        if (!i) {
            error(502);
            return;
        }
        make_page0(i);
    }
    write_page->draw_angle = 0;
    write_page->draw_scale = 1;
    previous_active_page = 0;
    key_display_redraw = 1;
    key_update();
}

bool viewport_inside(const img_struct *im) {
    return im->view_left >= 0 && im->view_top >= 0 && im->view_right < im->width &&
           im->view_bottom < im->height;
}

// The graphics state of an image: every field from the viewport through the drawing scale. Pages of one
// screen differ in size only after the width statement resized one of them; then what describes the
// other page's size is made this page's: without a world window the window rectangle is the whole
// page, and a viewport that leaves the page (or the whole-image viewport of plain pixels) is taken off.
void copy_graphics_state(img_struct *to, const img_struct *from) {
    auto *dst = reinterpret_cast<uint8_t *>(to) + offsetof(img_struct, view_left);
    auto *src = reinterpret_cast<const uint8_t *>(from) + offsetof(img_struct, view_left);
    memcpy(dst, src, sizeof(img_struct) - offsetof(img_struct, view_left));
    if (to->width == from->width && to->height == from->height) return;
    if (to->coord_mode != 2) {
        to->window_x1 = to->window_y1 = 0;
        to->window_x2 = float(to->width - 1);
        to->window_y2 = float(to->height - 1);
    }
    if (to->coord_mode == 0 || !viewport_inside(to)) view_whole_image(to);
}

} // namespace

void screen_init() {
    sub_screen_keep_page0 = 0;
    sub_screen_width_in_characters = sub_screen_height_in_characters = sub_screen_font = -1;
    width8050switch = 1;
    width_lprint = 80;
    previous_active_page = 0;
    screen_last_valid = 0;
}

void defaultcolors() {
    img_struct *d = write_page;
    d->default_color = 15;
    d->background_color = 0;
    switch (d->mode) {
    case 0:
        d->default_color = 7;
        break;
    case 1:
    case 10:
        d->default_color = 3;
        break;
    case 2:
    case 11:
        d->default_color = 1;
        break;
    case 32:
        d->default_color = 0xFFFFFFFF, d->background_color = 0xFF000000;
        break;
    default:
        break;
    }
    d->draw_color = d->default_color;
}

void zvg_screen(int32_t mode, int32_t, int32_t active_page, int32_t visual_page, int32_t, int32_t passed) {
    if (error_pending()) return;
    if (width8050switch && !(passed == 1 && mode == 0)) width8050switch = 0;

    bool mode_change = false;
    if (passed & 1) {
        if (mode < 0) {
            uint32_t i = uint32_t(-int64_t(mode));
            if (!image_index_valid(i)) {
                error(258);
                return;
            }
            mode_change = i != page[0];
            // Another page of the current screen would be freed with the old pages while becoming the
            // new page 0 (and it shares page 0's palette): refused rather than left dangling.
            if (mode_change && (img[i].flags & IMG_SCREEN_PAGE)) {
                error(5);
                return;
            }
        } else if ((mode >= 3 && mode <= 6) || mode > 13) {
            error(5);
            return;
        } else {
            mode_change = !page[0] || img[page[0]].mode != mode || sub_screen_width_in_characters != -1 ||
                          sub_screen_height_in_characters != -1 || sub_screen_font != -1;
        }
    }
    if ((passed & 4) && !(passed & 8)) {
        visual_page = active_page;
        passed |= 8;
    }
    if (((passed & 4) && active_page < 0) || ((passed & 8) && visual_page < 0)) {
        error(5);
        return;
    }
    bool page_change = false;
    if ((passed & 4) && !mode_change) {
        if (!validatepage(active_page)) return;
        page_change = page[active_page] != read_page_index || page[active_page] != write_page_index;
    }
    if ((passed & 8) && !mode_change) {
        if (!validatepage(visual_page)) return;
        page_change |= page[visual_page] != display_page_index.load();
    }
    if (!mode_change && !page_change) return;

    bool held = mode_change && display_lock_acquire();
    screen_last_valid = 0;
    if (mode_change) change_mode(mode);

    if ((passed & 4) && !error_pending()) {
        if (!mode_change || validatepage(active_page)) {
            uint32_t p = page[active_page];
            if (p != write_page_index || p != read_page_index) {
                write_page_index = read_page_index = p;
                write_page = read_page = &img[p];
                defaultcolors();
                reset_text_window(write_page);
            }
            if (active_page != previous_active_page) {
                uint32_t prev = uint32_t(previous_active_page) < pages ? page[previous_active_page] : 0;
                if (!write_page->is_text && prev && img[prev].in_use)
                    copy_graphics_state(write_page, &img[prev]);
                previous_active_page = active_page;
            }
        }
    }
    if ((passed & 8) && !error_pending()) {
        if (!mode_change || validatepage(visual_page)) {
            uint32_t p = page[visual_page];
            if (p != display_page_index.load()) {
                set_display_page(p);
                defaultcolors();
                reset_text_window(write_page);
            }
        }
    }
    display_lock_release(held);
}
