// Super-xBR: 2x by three passes of edge-directed diagonal interpolation in exact integers (each pass
// reads the finished previous one); 4x is 2x twice, and 3x the 4x result reduced by an area average.
#include "libzv/src/logging/logging.h"
#include "parts/video/image/decoded_pixels.h"
#include "scaler_pixels.h"
#include "scalers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Edge weights of the six kinds of pixel pairs along a diagonal, and the interpolation taps of the
// two outer and two inner pixels, in millionths (a pair of taps sums to half).
struct xbr_weights {
    int wp[6];
    int t_out, t_in;
};
constexpr xbr_weights diagonal_weights = {{2, 1, -1, 4, -1, 1}, -129633, 629633};
constexpr xbr_weights cross_weights = {{2, 0, 0, 0, 0, 0}, -175068, 675068};

// Luma in ten-thousandths; alpha takes no part in finding edges.
int32_t luma(uint32_t p) {
    return 2126 * channel(p, 0) + 7152 * channel(p, 1) + 722 * channel(p, 2);
}

// A 4x4 window of pixels and their lumas, row-major; the new pixel sits at its centre.
struct window {
    uint32_t px[16];
    int32_t l[16];
};

// The weighted luma differences along "/" lines of the window (pairs on the same row + column);
// Mirror gives the same for "\\" lines by reading column 3 - c for c.
template <bool Mirror> int32_t edge_measure(const int32_t *l, const int *wp) {
    auto d = [&](int r1, int c1, int r2, int c2) {
        if constexpr (Mirror) c1 = 3 - c1, c2 = 3 - c2;
        return std::abs(l[r1 * 4 + c1] - l[r2 * 4 + c2]);
    };
    return wp[0] * (d(2, 0, 1, 1) + d(1, 1, 0, 2) + d(3, 1, 2, 2) + d(2, 2, 1, 3)) +
           wp[1] * (d(3, 0, 2, 1) + d(1, 2, 0, 3)) + wp[2] * (d(3, 0, 1, 2) + d(2, 1, 0, 3)) +
           wp[3] * d(2, 1, 1, 2) + wp[4] * (d(2, 0, 0, 2) + d(3, 1, 1, 3)) +
           wp[5] * (d(1, 0, 0, 1) + d(3, 2, 2, 3));
}

uint32_t interpolate(const window &w, const xbr_weights &k) {
    // Ties go to "/", which pixel art with symmetric shapes meets often.
    const bool slash = edge_measure<false>(w.l, k.wp) <= edge_measure<true>(w.l, k.wp);
    const uint32_t o1 = slash ? w.px[12] : w.px[0], o2 = slash ? w.px[3] : w.px[15];
    const uint32_t i1 = slash ? w.px[9] : w.px[5], i2 = slash ? w.px[6] : w.px[10];
    uint32_t out = 0;
    for (int c = 0; c < 4; c++) {
        const int a = channel(w.px[5], c), b = channel(w.px[6], c), e = channel(w.px[9], c),
                  f = channel(w.px[10], c);
        const int lo = std::min({a, b, e, f}), hi = std::max({a, b, e, f});
        int32_t n = k.t_out * (channel(o1, c) + channel(o2, c)) + k.t_in * (channel(i1, c) + channel(i2, c));
        // The clamp to the centre pixels' range keeps edges from ringing; then round up, as the
        // original's ceilf does.
        n = std::clamp(n, 1000000 * lo, 1000000 * hi);
        out |= uint32_t((n + 999999) / 1000000) << (8 * c);
    }
    return out;
}

// An image with the luma of each pixel beside it, read with clamping.
struct luma_image {
    clamped_image img;
    const int32_t *luma;
};

// Where the cells of a pass's window lie relative to the pixel it computes, and how far they reach.
struct window_shape {
    int dx[16], dy[16];
    int reach;
};

// Fills windows of one shape from one image; windows clear of the edges skip the clamping.
struct window_reader {
    const luma_image &in;
    const window_shape &shape;
    int64_t offset[16];

    window_reader(const luma_image &image, const window_shape &s) : in(image), shape(s) {
        for (int i = 0; i < 16; i++) offset[i] = int64_t(s.dy[i]) * in.img.width + s.dx[i];
    }
    void fill(window &w, int64_t x, int64_t y) const {
        const int64_t width = in.img.width, height = in.img.height, r = shape.reach;
        if (x >= r && y >= r && x + r < width && y + r < height) {
            const int64_t at = y * width + x;
            for (int i = 0; i < 16; i++)
                w.px[i] = load_pixel(in.img.pixels + (at + offset[i]) * 4), w.l[i] = in.luma[at + offset[i]];
            return;
        }
        for (int i = 0; i < 16; i++) {
            const size_t at = size_t(in.img.clamp_y(y + shape.dy[i])) * size_t(width) +
                              size_t(in.img.clamp_x(x + shape.dx[i]));
            w.px[i] = load_pixel(in.img.pixels + at * 4), w.l[i] = in.luma[at];
        }
    }
};

// Window cell (r, c) is cell r * 4 + c.
constexpr window_shape shape_of(int (*dx)(int r, int c), int (*dy)(int r, int c), int reach) {
    window_shape s{};
    for (int i = 0; i < 16; i++) s.dx[i] = dx(i / 4, i % 4), s.dy[i] = dy(i / 4, i % 4);
    s.reach = reach;
    return s;
}
// Pass 1: the source pixel's block and its surroundings, the pixel itself at (1, 1).
constexpr window_shape pass1_shape =
    shape_of([](int, int c) { return c - 1; }, [](int r, int) { return r - 1; }, 2);
// Pass 2: turned by 45 degrees: one column right in the window is one pixel right and down, one row
// down is one right and up.
constexpr window_shape pass2_shape =
    shape_of([](int r, int c) { return c + r - 3; }, [](int r, int c) { return c - r; }, 3);
// Pass 3: centred half a pixel up and left of the pixel.
constexpr window_shape pass3_shape =
    shape_of([](int, int c) { return c - 2; }, [](int r, int) { return r - 2; }, 2);

void fill_luma(const uint8_t *pixels, size_t count, int32_t *out) {
    for (size_t i = 0; i < count; i++) out[i] = luma(load_pixel(pixels + i * 4));
}

// Working memory of count bytes, or null after a WARN line: beyond the loader's byte limit (no
// intermediate image may be larger than a loadable one) or not available.
decoded_pixels working_buffer(uint64_t count) {
    if (count > decoded_bytes_max) {
        LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Scaler working image too large (%lld bytes)",
                  (long long)count);
        return nullptr;
    }
    decoded_pixels p(static_cast<uint8_t *>(std::malloc(count ? count : 1)));
    if (!p) LIBZV_LOG(LOGLEVEL_WARN, LOGSCOPE_IMAGE, "Failed to allocate %lld bytes", (long long)count);
    return p;
}

// Pass 1: each source pixel E is copied to the top-left of its 2x2 block (and, as placeholders, to the
// top-right and bottom-left); the bottom-right is interpolated at the centre of E, its right, lower
// and lower-right neighbours.
void pass1(const luma_image &in, uint8_t *out) {
    const int64_t w = in.img.width, h = in.img.height, ow = 2 * w;
    const window_reader reader(in, pass1_shape);
    window win;
    for (int64_t cy = 0; cy < h; cy++)
        for (int64_t cx = 0; cx < w; cx++) {
            reader.fill(win, cx, cy);
            const uint32_t e = win.px[5];
            store_pixel(out + pixel_offset(2 * cx, 2 * cy, ow), e);
            store_pixel(out + pixel_offset(2 * cx + 1, 2 * cy, ow), e);
            store_pixel(out + pixel_offset(2 * cx, 2 * cy + 1, ow), e);
            store_pixel(out + pixel_offset(2 * cx + 1, 2 * cy + 1, ow), interpolate(win, diagonal_weights));
        }
}

// Pass 2: the two placeholders of each block, from a window turned by 45 degrees, so the window's
// diagonals are the image's vertical and horizontal.
void pass2(const luma_image &in, uint8_t *out) {
    const int64_t w = in.img.width, h = in.img.height;
    std::memcpy(out, in.img.pixels, size_t(w) * size_t(h) * 4);
    const window_reader reader(in, pass2_shape);
    window win;
    for (int64_t y = 0; y < h; y += 2)
        for (int64_t x = 0; x < w; x += 2)
            for (const int64_t tx : {x + 1, x}) {
                const int64_t ty = tx == x ? y + 1 : y;
                reader.fill(win, tx, ty);
                store_pixel(out + pixel_offset(tx, ty, w), interpolate(win, cross_weights));
            }
}

// Pass 3: every pixel again from the window centred half a pixel up and left of it, which puts the
// source pixel centres back at the centres of their blocks.
void pass3(const luma_image &in, uint8_t *out) {
    const int64_t w = in.img.width, h = in.img.height;
    const window_reader reader(in, pass3_shape);
    window win;
    for (int64_t y = 0; y < h; y++)
        for (int64_t x = 0; x < w; x++) {
            reader.fill(win, x, y);
            store_pixel(out + pixel_offset(x, y, w), interpolate(win, diagonal_weights));
        }
}

// Area average from 4x down to 3x: each output column covers 4/3 of the 4x columns, two taps in
// quarters (3:1, 2:2, 1:3 by column mod 3), rows likewise, rounded half up.
void reduce_4_to_3(const uint8_t *in, int64_t in_width, int64_t out_width, int64_t out_height, uint8_t *out) {
    struct taps {
        int64_t first;
        int w0, w1;
    };
    auto taps_of = [](int64_t k) {
        const int64_t base = 4 * (k / 3);
        switch (k % 3) {
        case 0:
            return taps{base, 3, 1};
        case 1:
            return taps{base + 1, 2, 2};
        default:
            return taps{base + 2, 1, 3};
        }
    };
    for (int64_t y = 0; y < out_height; y++) {
        const taps ty = taps_of(y);
        for (int64_t x = 0; x < out_width; x++) {
            const taps tx = taps_of(x);
            const uint32_t p00 = load_pixel(in + pixel_offset(tx.first, ty.first, in_width)),
                           p01 = load_pixel(in + pixel_offset(tx.first + 1, ty.first, in_width)),
                           p10 = load_pixel(in + pixel_offset(tx.first, ty.first + 1, in_width)),
                           p11 = load_pixel(in + pixel_offset(tx.first + 1, ty.first + 1, in_width));
            uint32_t v = 0;
            for (int c = 0; c < 4; c++) {
                const int sum = ty.w0 * (tx.w0 * channel(p00, c) + tx.w1 * channel(p01, c)) +
                                ty.w1 * (tx.w0 * channel(p10, c) + tx.w1 * channel(p11, c));
                v |= uint32_t((sum + 8) >> 4) << (8 * c);
            }
            store_pixel(out + pixel_offset(x, y, out_width), v);
        }
    }
}

} // namespace

uint32_t super_xbr_interpolate(const uint32_t pixels[16], int pass) {
    window w;
    for (int i = 0; i < 16; i++) w.px[i] = pixels[i], w.l[i] = luma(pixels[i]);
    return interpolate(w, pass == 2 ? cross_weights : diagonal_weights);
}

bool super_xbr2_scale(const uint8_t *src, int32_t width, int32_t height, uint8_t *dst) {
    const int32_t w2 = width * 2, h2 = height * 2;
    const uint64_t count = uint64_t(w2) * uint64_t(h2);
    decoded_pixels pass2_image = working_buffer(count * 4), lumas = working_buffer(count * 4);
    if (!pass2_image || !lumas) return false;
    int32_t *luma_of = reinterpret_cast<int32_t *>(lumas.get());

    // dst holds pass 1, the working image pass 2, and dst the final pass; the lumas follow each input.
    fill_luma(src, size_t(width) * size_t(height), luma_of);
    pass1({{src, width, height}, luma_of}, dst);
    fill_luma(dst, size_t(count), luma_of);
    pass2({{dst, w2, h2}, luma_of}, pass2_image.get());
    fill_luma(pass2_image.get(), size_t(count), luma_of);
    pass3({{pass2_image.get(), w2, h2}, luma_of}, dst);
    return true;
}

bool super_xbr4_scale(const uint8_t *src, int32_t width, int32_t height, uint8_t *dst) {
    decoded_pixels doubled = working_buffer(uint64_t(width) * uint64_t(height) * 16);
    return doubled && super_xbr2_scale(src, width, height, doubled.get()) &&
           super_xbr2_scale(doubled.get(), width * 2, height * 2, dst);
}

bool super_xbr3_scale(const uint8_t *src, int32_t width, int32_t height, uint8_t *dst) {
    decoded_pixels quadrupled = working_buffer(uint64_t(width) * uint64_t(height) * 64);
    if (!quadrupled || !super_xbr4_scale(src, width, height, quadrupled.get())) return false;
    reduce_4_to_3(quadrupled.get(), int64_t(width) * 4, int64_t(width) * 3, int64_t(height) * 3, dst);
    return true;
}
