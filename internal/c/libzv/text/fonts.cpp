// The font tables (width, height and flags by handle) with the six built-in handles, font selection for
// an image, and the font and print-mode statements and queries. Only the built-in fonts exist: the font
// library loads none.
#include "fonts.h"

#include "libzv/display_loop.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/video/images.h"
#include "libzv/video/screen.h"

#include <cstdlib>

int32_t *font;
int32_t *fontwidth;
int32_t *fontheight;
int32_t *fontflags;
int32_t lastfont = 48;

namespace {

constexpr int32_t initial_font_entries = 49;
constexpr int32_t flag_monospace = 16;

struct BuiltinFont {
    int32_t handle, width, height;
};
constexpr BuiltinFont builtin_fonts[] = {
    {8, 8, 8}, {14, 8, 14}, {16, 8, 16}, {9, 16, 8}, {15, 16, 14}, {17, 16, 16},
};

bool is_double_width(int32_t f) {
    return f == 9 || f == 15 || f == 17;
}

bool is_loaded_font(int32_t f) {
    return f >= 32 && f <= lastfont && font[f] != 0;
}

int32_t *zeroed_table(int32_t *old) {
    free(old);
    return static_cast<int32_t *>(calloc(initial_font_entries, sizeof(int32_t)));
}

// A font handle the width and height queries accept: the three drawable built-ins or a loaded font.
bool queryable_font(int32_t f) {
    return f == 8 || f == 14 || f == 16 || is_loaded_font(f);
}

// The width or height entry of a given font, else of the destination's font.
int32_t font_table_entry(const int32_t *table, int32_t f, int32_t passed) {
    if (error_pending()) return 0;
    if (!(passed & 1)) return table[write_page->font];
    if (!queryable_font(f)) {
        error(258);
        return 0;
    }
    return table[f];
}

} // namespace

void fonts_init() {
    font = zeroed_table(font);
    fontwidth = zeroed_table(fontwidth);
    fontheight = zeroed_table(fontheight);
    fontflags = zeroed_table(fontflags);
    lastfont = initial_font_entries - 1;
    for (const BuiltinFont &b : builtin_fonts) {
        fontwidth[b.handle] = b.width;
        fontheight[b.handle] = b.height;
        fontflags[b.handle] = flag_monospace;
    }
}

int32_t selectfont(int32_t f, img_struct *im) {
    im->font = f;
    im->cursor_column = 1;
    im->cursor_row = 1;
    im->print_top_row = 1;
    int32_t rows = im->height;
    if (!im->is_text) rows = fontheight[f] > 0 ? im->height / fontheight[f] : 0;
    im->print_bottom_row = int16_t(rows - 1 > 0 ? rows - 1 : 1);
    return 1;
}

void sub__font(int32_t f, int32_t handle, int32_t passed) {
    if (error_pending()) return;
    const uint32_t i = resolve_image_handle(handle, passed & 1);
    if (!i) return;
    img_struct *im = &img[i];
    const bool builtin = f == 8 || f == 9 || (f >= 14 && f <= 17);
    if (!builtin && !is_loaded_font(f)) {
        error(258);
        return;
    }
    if (!im->is_text && is_double_width(f)) {
        error(5);
        return;
    }
    if (im->is_text && !(fontflags[f] & flag_monospace)) {
        error(5);
        return;
    }
    if (im->is_text && (im->flags & IMG_SCREEN_PAGE)) {
        // Every page of a text screen shares one font; the display must not compose a frame mid-change.
        const bool taken = display_lock_acquire();
        screen_last_valid = 0;
        for (uint32_t n = 0; n < pages; ++n)
            if (page[n]) img[page[n]].font = f;
        display_lock_release(taken);
        return;
    }
    selectfont(f, im);
}

int32_t func__font(int32_t handle, int32_t passed) {
    if (error_pending()) return 0;
    const uint32_t i = resolve_image_handle(handle, passed & 1);
    return i ? img[i].font : 0;
}

int32_t func__fontwidth(int32_t f, int32_t passed) {
    return font_table_entry(fontwidth, f, passed);
}

int32_t func__fontheight(int32_t f, int32_t passed) {
    return font_table_entry(fontheight, f, passed);
}

void sub__printmode(int32_t mode, int32_t handle, int32_t passed) {
    if (error_pending()) return;
    const uint32_t i = resolve_image_handle(handle, passed & 1);
    if (!i) return;
    img_struct *im = &img[i];
    if (im->is_text && mode != 1) {
        error(5);
        return;
    }
    // The statement's 1, 2, 3 (fill, glyph only, background only) are stored as 3, 1, 2.
    if (mode == 1) im->print_mode = 3;
    if (mode == 2) im->print_mode = 1;
    if (mode == 3) im->print_mode = 2;
}

int32_t func__printmode(int32_t handle, int32_t passed) {
    if (error_pending()) return 0;
    const uint32_t i = resolve_image_handle(handle, passed & 1);
    return i ? img[i].print_mode : 0;
}
