// The legacy palette and colour statements: palette entries by attribute and the foreground and
// background rules of each screen mode.
#include "images.h"
#include "libzv/src/errors/error_handle.h"
#include "palettes.h"
#include "screen.h"

#include <cmath>

namespace {

// A 6-bit DAC level widened to 8 bits the way the 256-colour modes always have: v * 266305 / 65536
// less just under one half, rounded to nearest with ties to even.
uint32_t widen_dac_level(uint32_t v) {
    // The offset brings the top level down to 255: 63 gives about 255.99998, less the half
    // 255.49998, which rounds to 255. Level 0 stays 0 and 32 becomes 130.
    return uint32_t(std::nearbyint(double(v) * 4.0634918212890625 + -0.49999991059303284));
}

} // namespace

void zvg_palette(int32_t attribute, int32_t color, int32_t passed) {
    if (error_pending()) return;
    img_struct *d = write_page;
    if (!passed) {
        restorepalette(d);
        return;
    }
    // The attribute wraps at 256, so 257 means entry 1. Making the colour unsigned turns negative
    // values into huge ones, which the upper limits below then reject.
    uint32_t a = uint32_t(attribute) & 255, c = uint32_t(color);
    uint32_t *pal = d->palette;
    // A case that succeeds returns; one that breaks out falls to the error after the switch, with
    // no entry changed.
    switch (d->mode) {
    case 13:
    case 256:
    case 12:
    case 11:
        // The colour packs three 6-bit levels with red in the lowest byte, and any bit outside
        // them is refused. The order is reversed on storing: 63 alone becomes 0xFF0000.
        if ((d->mode == 12 && a >= 16) || (d->mode == 11 && a >= 2) || (c & ~0x3F3F3Fu)) break;
        pal[a] =
            widen_dac_level(c & 63) << 16 | widen_dac_level((c >> 8) & 63) << 8 | widen_dac_level(c >> 16);
        return;
    case 10:
        if (a >= 4 || c >= 9) break;
        // Entries 4 to 7 hold pseudo-colour numbers from 0 to 8 here, not RGB values: attribute 2
        // with colour 8 stores 8 in entry 6.
        pal[a + 4] = c;
        return;
    case 9:
    case 0:
        if (a >= 16 || c >= 64) break;
        pal[a] = palette_64[c];
        return;
    case 7:
    case 8:
    case 1:
    case 2:
        if (a >= (d->mode == 2 ? 2u : 16u) || c >= 16) break;
        pal[a] = palette_256[c];
        return;
    default:
        break; // 32-bit destinations have no palette
    }
    error(5);
}

void zvg_sub_color(uint32_t foreground, uint32_t background, uint32_t border, int32_t passed) {
    (void)border;
    if (error_pending() || !passed) return;
    img_struct *d = write_page;
    bool fg = passed & 1, bg = passed & 2;
    uint32_t fg_limit = 0, bg_limit = 0; // exclusive; 0: any value
    switch (d->mode) {
    case 32:
        break;
    case 256:
    case 13:
        fg_limit = bg_limit = 256;
        break;
    case 12:
        fg_limit = bg_limit = 16;
        break;
    case 11:
        fg_limit = bg_limit = 2;
        break;
    case 10:
        fg_limit = 4, bg_limit = 9;
        break;
    case 9:
        fg_limit = 16, bg_limit = 64;
        break;
    case 8:
    case 7:
        fg_limit = bg_limit = 16;
        break;
    case 2:
        fg_limit = 2, bg_limit = 16;
        break;
    case 1:
        fg_limit = 16;
        break;
    case 0:
        fg_limit = 32, bg_limit = 16;
        break;
    default:
        break;
    }
    // Every argument is checked before anything is written, so a bad background does not leave a
    // new foreground behind. A border is accepted only in mode 0, where its value has no effect.
    if (((passed & 4) && d->mode != 0) || (fg && fg_limit && foreground >= fg_limit) ||
        (bg && bg_limit && background >= bg_limit)) {
        error(5);
        return;
    }
    uint32_t *pal = d->palette;
    switch (d->mode) {
    case 10:
        if (fg) d->default_color = foreground;
        // Entry 4 is the one zvg_palette writes for attribute 0 in this mode.
        if (bg) pal[4] = background;
        return;
    case 9:
        if (fg) d->default_color = foreground;
        // The background is a change of palette entry 0 here, and background_color keeps its
        // value.
        if (bg) pal[0] = palette_64[background];
        return;
    case 8:
    case 7:
    case 2:
        if (fg) d->default_color = foreground;
        if (bg) pal[0] = palette_256[background];
        return;
    case 1:
        // In mode 1 the first argument sets palette entry 0 and leaves default_color alone.
        if (fg) pal[0] = palette_256[foreground];
        if (bg) {
            // Only the parity of the second argument counts, which is why it has no limit above:
            // even values select colours 2, 4 and 6 for entries 1 to 3, odd values 3, 5 and 7.
            bool odd = background & 1;
            pal[1] = palette_256[odd ? 3 : 2], pal[2] = palette_256[odd ? 5 : 4],
            pal[3] = palette_256[odd ? 7 : 6];
        }
        return;
    case 0:
        if (fg) d->default_color = foreground;
        // Values 8 to 15 pass the check but fold onto 0 to 7, so 12 is stored as 4.
        if (bg) d->background_color = background & 7;
        return;
    default: // 32, 256, 13, 12, 11
        if (fg) d->default_color = foreground;
        // These modes store the attribute or colour itself and leave the palette unchanged.
        if (bg) d->background_color = background;
        return;
    }
}
