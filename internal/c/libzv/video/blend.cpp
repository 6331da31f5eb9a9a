// Pixel writes into the destination with alpha blending through lookup tables, and the tables: one
// blended channel for every alpha, source and destination byte, and the combined alpha of two alphas.
#include "blend.h"

#include "images.h"
#include "libzv/src/errors/error_handle.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

uint8_t *cblend = nullptr;
uint8_t *ablend = nullptr;
uint8_t *ablend127 = nullptr;
uint8_t *ablend128 = nullptr;

namespace {

// Which rows of cblend hold their values. Program thread.
bool channel_row_filled[256];

// Narrowed to single precision, then rounded to nearest with ties to even.
uint8_t round_channel(double v) {
    return uint8_t(std::nearbyint(float(v)));
}

// Blends colour col over the 32-bit pixel at p.
inline void blend_pixel(uint32_t *p, uint32_t col) {
    uint32_t a = col >> 24;
    if (a == 255) {
        *p = col;
        return;
    }
    if (a == 0) return;
    uint32_t d = *p;
    if (a == 128 || a == 127) {
        // Half transparency: the average of both colours, low bits dropped.
        const uint8_t *row = a == 128 ? ablend128 : ablend127;
        *p = (((d & 0xFEFEFE) + (col & 0xFEFEFE)) >> 1) | (uint32_t(row[d >> 24]) << 24);
        return;
    }
    const uint8_t *cb = cblend_row(a);
    uint32_t b = cb[((col & 0xFF) << 8) | (d & 0xFF)];
    uint32_t g = cb[(col & 0xFF00) | ((d >> 8) & 0xFF)];
    uint32_t r = cb[((col >> 8) & 0xFF00) | ((d >> 16) & 0xFF)];
    *p = b | (g << 8) | (r << 16) | (uint32_t(ablend[((d >> 24) << 8) | a]) << 24);
}

inline uint32_t *pixel32(img_struct *im, int32_t x, int32_t y) {
    return reinterpret_cast<uint32_t *>(im->pixels) + int64_t(y) * im->width + x;
}

// One row of cblend: alpha in single precision, alpha x source in single, the rest in double.
void fill_channel_row(uint8_t *out, int alpha) {
    float fa = float(alpha / 255.0);
    double rest = 1.0 - double(fa);
    for (int s = 0; s < 256; s++) {
        float fs = fa * float(s);
        for (int d = 0; d < 256; d++) *out++ = round_channel(double(fs) + rest * d);
    }
}

} // namespace

void init_blend() {
    if (cblend) return;
    // calloc: the system hands out 16 MB as pages it maps only when a row is filled.
    auto *c = static_cast<uint8_t *>(calloc(size_t(1) << 24, 1));
    auto *a = static_cast<uint8_t *>(malloc(size_t(1) << 16));
    if (!c || !a) {
        // Without the tables no 32-bit pixel can be drawn: out of memory ends the program.
        free(c);
        free(a);
        error(502);
        return;
    }
    for (int i = 0; i < 256; i++) {
        float di = float(1.0 - double(float(i / 255.0)));
        for (int j = 0; j < 256; j++) {
            float dj = float(1.0 - double(float(j / 255.0)));
            float product = di * dj;
            a[(i << 8) | j] = round_channel((1.0 - double(product)) * 255.0);
        }
    }
    ablend = a;
    ablend127 = a + 127 * 256;
    ablend128 = a + 128 * 256;
    cblend = c;
}

const uint8_t *cblend_row(uint32_t alpha) {
    uint8_t *row = cblend + (size_t(alpha) << 16);
    if (!channel_row_filled[alpha]) {
        fill_channel_row(row, int(alpha));
        channel_row_filled[alpha] = true;
    }
    return row;
}

bool cblend_row_filled(uint32_t alpha) {
    return channel_row_filled[alpha & 255];
}

void cblend_rows_reset_for_tests() {
    for (bool &f : channel_row_filled) f = false;
    // Values no formula gives for most entries, so that reading a row before it is filled shows.
    if (cblend) memset(cblend, 0xA5, size_t(1) << 24);
}

void pset(int32_t x, int32_t y, uint32_t col) {
    img_struct *d = write_page;
    if (d->pixel_bytes == 1) {
        d->pixels[int64_t(y) * d->width + x] = uint8_t(col & d->color_mask);
    } else if (d->pixel_bytes == 4) {
        uint32_t *p = pixel32(d, x, y);
        if (d->blend_off)
            *p = col;
        else
            blend_pixel(p, col);
    }
}

void pset_and_clip(int32_t x, int32_t y, uint32_t col) {
    const img_struct *d = write_page;
    if (x < d->view_left || x > d->view_right || y < d->view_top || y > d->view_bottom) return;
    pset(x, y, col);
}

void fast_boxfill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t col) {
    img_struct *d = write_page;
    if (x2 < x1 || y2 < y1) return;
    size_t span = size_t(x2 - x1 + 1);
    if (d->pixel_bytes == 1) {
        for (int32_t y = y1; y <= y2; y++)
            memset(d->pixels + int64_t(y) * d->width + x1, int(col & d->color_mask), span);
        return;
    }
    if (d->pixel_bytes != 4) return;
    if (!d->blend_off && (col >> 24) != 255) {
        if ((col >> 24) == 0) return;
        for (int32_t y = y1; y <= y2; y++) {
            uint32_t *p = pixel32(d, x1, y);
            for (size_t x = 0; x < span; x++) blend_pixel(p + x, col);
        }
        return;
    }
    // Opaque: the first row pixel by pixel, every further row a copy of it.
    uint32_t *first = pixel32(d, x1, y1);
    for (size_t x = 0; x < span; x++) first[x] = col;
    for (int32_t y = y1 + 1; y <= y2; y++) memcpy(pixel32(d, x1, y), first, span * 4);
}
