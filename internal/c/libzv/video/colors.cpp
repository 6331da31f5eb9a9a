// Colour settings of an image and the colour values built and taken apart for it. Images come from the
// image table (images.h); a palette image's colour is an index found by nearest-colour matching.
#include "colors.h"

#include "images.h"
#include "libzv/display/hardware_images.h"
#include "libzv/src/errors/error_handle.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The image an optional handle names, or null after the handle raised an error or one is pending.
img_struct *image_of(int32_t handle, bool passed) {
    // Pending errors are tested first because resolving a page number can create that page. Index
    // 0 can stand for failure because images_init reserves it and no image ever gets it.
    if (error_pending()) return nullptr;
    const uint32_t i = resolve_image_handle(handle, passed ? 1 : 0);
    return i ? &img[i] : nullptr;
}

// Judged by cell size, so "not 32-bit" covers text images (2 bytes) as well as palette images (1
// byte).
bool is_32bit(const img_struct *im) {
    return im->pixel_bytes == 4;
}

// Valid only after is_32bit: on a 1-byte image, a loop over pixel_count cells would run to four
// times the size of the buffer.
uint32_t *cells32(img_struct *im) {
    return reinterpret_cast<uint32_t *>(im->pixels);
}

// Widened before multiplying, since 65535 * 65535 = 4294836225 does not fit the int that two
// uint16_t sides promote to.
size_t pixel_count(const img_struct *im) {
    return static_cast<size_t>(im->width) * im->height;
}

// A hardware image keeps a blending switch of its own, which its puts use. False when the handle is
// not a hardware one; error 258 when it names no live hardware image of the program.
bool set_hardware_blend_off(int32_t handle, int32_t passed, int32_t off) {
    // False also when no handle was passed, which sends the caller on to the image table.
    if (!passed || !is_hardware_img_handle(handle)) return false;
    if (hardware_img_struct *hw = hardware_img_live(handle))
        hw->blend_off = off;
    else
        error(258);
    // True even after error 258: the handle was dealt with here, and the caller must not look it
    // up in the image table as well.
    return true;
}

int32_t clamp_channel(int32_t v) {
    return std::clamp(v, 0, 255);
}

// A palette image's colour that indexes its palette. Text images count 16-bit cells in color_mask, so
// the 256 palette entries bound the index too.
bool palette_index_ok(const img_struct *im, uint32_t col) {
    // A 4-bit image has mask 15, so 16 is refused. A text image has mask 65535, and there the
    // second test refuses 256.
    return col <= im->color_mask && col <= 255;
}

// One channel of colour col for image im (shift 16 red, 8 green, 0 blue).
int32_t channel(uint32_t col, int32_t handle, int32_t passed, int shift) {
    const img_struct *im = image_of(handle, passed & 1);
    if (!im) return 0;
    if (is_32bit(im)) return (col >> shift) & 255;
    // Must come before the palette read below, because col is an unchecked program value and the
    // palette has 256 entries.
    if (!palette_index_ok(im, col)) {
        error(5);
        return 0;
    }
    return (im->palette[col] >> shift) & 255;
}

} // namespace

// A failed lookup also gives 0, so only the raised error tells it from colour 0.
uint32_t func__defaultcolor(int32_t handle, int32_t passed) {
    const img_struct *im = image_of(handle, passed & 1);
    return im ? im->default_color : 0;
}

uint32_t func__backgroundcolor(int32_t handle, int32_t passed) {
    const img_struct *im = image_of(handle, passed & 1);
    return im ? im->background_color : 0;
}

uint32_t func__clearcolor(int32_t handle, int32_t passed) {
    const img_struct *im = image_of(handle, passed & 1);
    if (!im) return 0;
    // Tested before the cell size: a text image reports no clear colour whatever its clear_color
    // field holds.
    if (im->is_text) return 0xFFFFFFFF;
    // A 32-bit image has no stored clear colour, as sub__clearcolor rewrites its pixels instead.
    if (is_32bit(im)) return 0;
    return static_cast<uint32_t>(im->clear_color); // -1 (none) reads as 0xFFFFFFFF
}

// Exactly one of the none option and a colour must be given, else error 5. A text image accepts
// only none, which changes nothing.
void sub__clearcolor(uint32_t col, int32_t handle, int32_t passed) {
    img_struct *im = image_of(handle, passed & 4);
    if (!im) return;
    const bool none = passed & 1, colour = passed & 2;
    if (im->is_text) {
        if (!(none && !colour)) error(5);
        return;
    }
    if (!none && !colour) {
        error(5);
        return;
    }
    if (none) {
        if (colour) {
            error(5);
            return;
        }
        // For a 32-bit image none does nothing: an earlier clear colour went straight into the
        // pixels and left no setting to undo.
        if (!is_32bit(im)) im->clear_color = -1;
        return;
    }
    if (!is_32bit(im)) {
        if (col > 255) {
            error(5);
            return;
        }
        im->clear_color = static_cast<int32_t>(col);
        return;
    }
    // Alpha is ignored in the match and zeroed in the result: with col 0xFF00FF00, a pixel
    // 0x8000FF00 becomes 0x0000FF00. This happens once, so pixels drawn later in that colour keep
    // their alpha.
    const uint32_t rgb = col & 0xFFFFFF;
    uint32_t *p = cells32(im);
    for (size_t i = 0, n = pixel_count(im); i < n; ++i)
        if ((p[i] & 0xFFFFFF) == rgb) p[i] = rgb;
}

// -1 is true and 0 false. Palette and text images give 0, and so does a failed lookup.
int32_t func__blend(int32_t handle, int32_t passed) {
    const img_struct *im = image_of(handle, passed & 1);
    return im && is_32bit(im) && !im->blend_off ? -1 : 0;
}

void sub__blend(int32_t handle, int32_t passed) {
    // The pending test comes first because the hardware path would otherwise change its switch
    // despite an error. Hardware handles go before image_of, since they are not indices of the
    // image table.
    if (error_pending() || set_hardware_blend_off(handle, passed & 1, 0)) return;
    img_struct *im = image_of(handle, passed & 1);
    if (!im) return;
    if (!is_32bit(im)) {
        error(5);
        return;
    }
    im->blend_off = 0;
}

void sub__dontblend(int32_t handle, int32_t passed) {
    if (error_pending() || set_hardware_blend_off(handle, passed & 1, 1)) return;
    img_struct *im = image_of(handle, passed & 1);
    // Palette images are passed over without an error, unlike in sub__blend: they do not blend, as
    // func__blend reports.
    if (im && is_32bit(im)) im->blend_off = 1;
}

// Without colour 1 every pixel gets the alpha; with colour 1 alone, pixels equal to it; with both
// colours, pixels inside the range they span.
void sub__setalpha(int32_t alpha, uint32_t c1, uint32_t c2, int32_t handle, int32_t passed) {
    img_struct *im = image_of(handle, passed & 2);
    if (!im) return;
    if (!is_32bit(im) || alpha < 0 || alpha > 255) {
        error(5);
        return;
    }
    const uint32_t a = static_cast<uint32_t>(alpha) << 24;
    uint32_t *p = cells32(im);
    const size_t n = pixel_count(im);
    if (!(passed & 1)) {
        for (size_t i = 0; i < n; ++i) p[i] = (p[i] & 0xFFFFFF) | a;
        return;
    }
    // The comparison includes alpha, so c1 0xFF000000 does not match a pixel 0x80000000. Equal
    // colours span a single value, which this one test covers.
    if (!(passed & 4) || c1 == c2) {
        for (size_t i = 0; i < n; ++i)
            if (p[i] == c1) p[i] = (p[i] & 0xFFFFFF) | a;
        return;
    }
    // Each byte (blue, green, red, alpha) within the range the two colours span in that byte.
    uint32_t lo[4], hi[4];
    // Sorting each byte makes the order of the colours irrelevant. 0xFF102030 and 0x00201040 give
    // blue 0x30 to 0x40, green and red 0x10 to 0x20, and alpha 0 to 0xFF, so pixel 0x80181838
    // matches.
    for (int b = 0; b < 4; ++b) {
        const uint32_t u = (c1 >> (8 * b)) & 255, v = (c2 >> (8 * b)) & 255;
        lo[b] = std::min(u, v);
        hi[b] = std::max(u, v);
    }
    for (size_t i = 0; i < n; ++i) {
        bool in = true;
        for (int b = 0; b < 4 && in; ++b) {
            const uint32_t v = (p[i] >> (8 * b)) & 255;
            in = v >= lo[b] && v <= hi[b];
        }
        if (in) p[i] = (p[i] & 0xFFFFFF) | a;
    }
}

uint32_t func__palettecolor(int32_t index, int32_t handle, int32_t passed) {
    const img_struct *im = image_of(handle, passed & 1);
    if (!im) return 0;
    // A 32-bit image has no palette and ends here with error 5.
    if (!im->palette || index < 0 || index > 255) {
        error(5);
        return 0;
    }
    // Entries can be stored without alpha, such as the 0xFFFFFF of mode 2, so opacity is added on
    // reading.
    return im->palette[index] | 0xFF000000;
}

void sub__palettecolor(int32_t index, uint32_t col, int32_t handle, int32_t passed) {
    img_struct *im = image_of(handle, passed & 1);
    if (!im) return;
    if (!im->palette || index < 0 || index > 255) {
        error(5);
        return;
    }
    // Screen pages made by validatepage point at the palette of page 0, so a change through one
    // shows on all of them.
    im->palette[index] = col;
}

void sub__copypalette(int32_t src, int32_t dst, int32_t passed) {
    if (error_pending()) return;
    // The default source is the read page, so it is taken directly: resolve_image_handle without a
    // handle would give the write page.
    const uint32_t si = (passed & 1) ? resolve_image_handle(src, 1) : read_page_index;
    if (!si) return;
    const uint32_t di = resolve_image_handle(dst, (passed & 2) ? 1 : 0);
    if (!di) return;
    // Resolving the destination may create a page and move the table: look both records up afterwards.
    const uint32_t *from = img[si].palette;
    uint32_t *to = img[di].palette;
    if (!from || !to) {
        error(5);
        return;
    }
    std::memmove(to, from, 256 * sizeof(uint32_t)); // pages share one palette
}

uint32_t func__rgb(int32_t r, int32_t g, int32_t b, int32_t handle, int32_t passed) {
    const img_struct *im = image_of(handle, passed & 1);
    if (!im) return 0;
    // Clamping keeps a channel from spilling into its neighbour: (300, -5, 128) gives 0xFFFF0080
    // on a 32-bit image.
    r = clamp_channel(r);
    g = clamp_channel(g);
    b = clamp_channel(b);
    if (is_32bit(im)) return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
    return matchcol(r, g, b, static_cast<uint32_t>(im - img));
}

uint32_t func__rgba(int32_t r, int32_t g, int32_t b, int32_t a, int32_t handle, int32_t passed) {
    const img_struct *im = image_of(handle, passed & 1);
    if (!im) return 0;
    r = clamp_channel(r);
    g = clamp_channel(g);
    b = clamp_channel(b);
    a = clamp_channel(a);
    if (is_32bit(im)) return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
    // The one case where alpha matters on a palette image: full transparency picks the clear
    // colour's index. Any other alpha is dropped.
    if (a == 0 && im->clear_color != -1) return static_cast<uint32_t>(im->clear_color);
    return matchcol(r, g, b, static_cast<uint32_t>(im - img));
}

int32_t func__alpha(uint32_t col, int32_t handle, int32_t passed) {
    const img_struct *im = image_of(handle, passed & 1);
    if (!im) return 0;
    if (is_32bit(im)) return col >> 24;
    if (col > im->color_mask) {
        error(5);
        return 0;
    }
    // A clear_color of -1 converts to 0xFFFFFFFF, which the mask test above has already ruled out,
    // so without a clear colour every index is opaque.
    return col == static_cast<uint32_t>(im->clear_color) ? 0 : 255;
}

int32_t func__red(uint32_t col, int32_t handle, int32_t passed) {
    return channel(col, handle, passed, 16);
}

int32_t func__green(uint32_t col, int32_t handle, int32_t passed) {
    return channel(col, handle, passed, 8);
}

int32_t func__blue(uint32_t col, int32_t handle, int32_t passed) {
    return channel(col, handle, passed, 0);
}

uint32_t matchcol(int32_t r, int32_t g, int32_t b) {
    return matchcol(r, g, b, write_page_index);
}

// Compares red, green and blue only. Given entries 0x000000 and 0xAA0000, (100, 0, 0) is 100 from
// the first and 70 from the second, so index 1 wins.
uint32_t matchcol(int32_t r, int32_t g, int32_t b, uint32_t i) {
    const img_struct *im = &img[i];
    // A text image's mask would give 65536 candidates, far past its 256 palette entries. For a
    // 32-bit image the sum wraps to 0, so the loop is skipped and its null palette is not read.
    const uint32_t candidates = im->is_text ? 16 : im->color_mask + 1;
    // Above the largest possible distance, 3 * 255 = 765, so the first entry is always taken.
    int32_t best = 1000;
    uint32_t best_index = 0;
    for (uint32_t e = 0; e < candidates; ++e) {
        const uint32_t c = im->palette[e];
        const int32_t d = std::abs(b - int32_t(c & 255)) + std::abs(g - int32_t((c >> 8) & 255)) +
                          std::abs(r - int32_t((c >> 16) & 255));
        if (d < best) {
            if (d == 0) return e;
            best = d;
            best_index = e;
        }
    }
    return best_index;
}
