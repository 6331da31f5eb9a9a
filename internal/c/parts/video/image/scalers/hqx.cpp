// hq2x and hq3x: each pixel's block comes from which of its eight neighbours differ from it (a pattern
// of 8 bits) through case tables of mixes; variants A and B differ only in the colour test.
#include "hqx_tables.h"
#include "scaler_pixels.h"
#include "scalers.h"

#include <cstdlib>

namespace {

// The colour-test components of a pixel; alpha is left 0 where the variant ignores it.
struct yuv {
    int y, u, v, a;
};

template <hqx_variant V> yuv to_yuv(uint32_t p) {
    int r = channel(p, 0), g = channel(p, 1), b = channel(p, 2);
    if constexpr (V == hqx_variant::a) {
        // Floor division of possibly negative values: shifted non-negative first, then back.
        return {(r + g + b) >> 2, ((r - b + 1024) >> 2) - 256, ((2 * g - r - b + 1024) >> 3) - 128, 0};
    } else {
        // C++ division truncates towards zero, as the ports' cast from double does.
        return {(299 * r + 587 * g + 114 * b) / 1000, (-169 * r - 331 * g + 500 * b) / 1000,
                (500 * r - 419 * g - 81 * b) / 1000, channel(p, 3)};
    }
}

bool distant(const yuv &p, const yuv &q) {
    // Variant A leaves alpha 0 on both sides, so only variant B can differ here.
    return p.a != q.a || std::abs(p.y - q.y) > 48 || std::abs(p.u - q.u) > 7 || std::abs(p.v - q.v) > 6;
}

// The pattern bit of neighbour k (1..9 without 5).
constexpr int pattern_bit(int k) {
    return k < 5 ? 1 << (k - 1) : 1 << (k - 2);
}

// Per sub-pixel and actual pattern, the table entry with its neighbour numbers already relabelled, so
// the pixel loop needs no relabelling.
template <int N> struct hqx_expanded { hqx_entry op[N][256]; };

template <int N> hqx_expanded<N> expand(const hqx_subpixel (&layout)[N]) {
    hqx_expanded<N> out{};
    for (int s = 0; s < N; s++) {
        const hqx_subpixel &sp = layout[s];
        auto actual = [&](uint8_t k) { return k ? sp.relabel[k - 1] : uint8_t(0); };
        for (int pattern = 0; pattern < 256; pattern++) {
            int canonical = 0;
            for (int k = 1; k <= 9; k++)
                if (k != 5 && (pattern & pattern_bit(sp.relabel[k - 1]))) canonical |= pattern_bit(k);
            hqx_entry e = sp.table->legend[sp.table->cases[canonical] - 'a'];
            e.test_a = actual(e.test_a), e.test_b = actual(e.test_b);
            for (hqx_mix *m : {&e.distant, &e.close})
                for (uint8_t &from : m->from) from = actual(from);
            out.op[s][pattern] = e;
        }
    }
    return out;
}

// A pixel spread to four 16-bit lanes, so a weighted sum of up to 16 x 255 per channel is one
// multiply-add per term.
uint64_t widen(uint32_t p) {
    uint64_t v = p;
    v = (v | v << 16) & 0x0000FFFF0000FFFFull;
    return (v | v << 8) & 0x00FF00FF00FF00FFull;
}
uint32_t narrow(uint64_t v) {
    v &= 0x00FF00FF00FF00FFull;
    v = (v | v >> 8) & 0x0000FFFF0000FFFFull;
    return uint32_t(v | v >> 16);
}

template <hqx_variant V, int F, int N>
void hqx_scale(const uint8_t *src, int32_t width, int32_t height, uint8_t *dst,
               const hqx_subpixel (&layout)[N]) {
    static const hqx_expanded<N> table = expand(layout);
    const clamped_image in{src, width, height};
    const int64_t out_width = int64_t(width) * F;
    uint32_t w[10];
    yuv k[10];
    uint64_t wide[10];
    for (int32_t y = 0; y < height; y++) {
        const uint8_t *rows[3] = {in.row(y - 1), in.row(y), in.row(y + 1)};
        for (int32_t x = 0; x < width; x++) {
            const size_t cols[3] = {size_t(in.clamp_x(x - 1)) * 4, size_t(x) * 4,
                                    size_t(in.clamp_x(x + 1)) * 4};
            for (int n = 0; n < 9; n++) w[n + 1] = load_pixel(rows[n / 3] + cols[n % 3]);
            int pattern = 0;
            for (int n = 1; n <= 9; n++) k[n] = to_yuv<V>(w[n]);
            for (int n = 1; n <= 9; n++)
                if (n != 5 && w[n] != w[5] && distant(k[5], k[n])) pattern |= pattern_bit(n);
            for (int n = 1; n <= 9; n++) wide[n] = widen(w[n]);

            uint8_t *block = dst + pixel_offset(int64_t(x) * F, int64_t(y) * F, out_width);
            for (int s = 0; s < N; s++) {
                const hqx_entry &e = table.op[s][pattern];
                const hqx_mix &m = e.test_a && w[e.test_a] != w[e.test_b] && distant(k[e.test_a], k[e.test_b])
                                       ? e.distant
                                       : e.close;
                uint64_t sum = m.weight[0] * wide[m.from[0]] + m.weight[1] * wide[m.from[1]] +
                               m.weight[2] * wide[m.from[2]];
                store_pixel(block + pixel_offset(layout[s].col, layout[s].row, out_width),
                            narrow(sum >> m.shift));
            }
            if constexpr (F == 3) store_pixel(block + pixel_offset(1, 1, out_width), w[5]);
        }
    }
}

} // namespace

void hq2x_scale(const uint8_t *src, int32_t width, int32_t height, uint8_t *dst, hqx_variant variant) {
    if (variant == hqx_variant::a)
        hqx_scale<hqx_variant::a, 2>(src, width, height, dst, hq2x_layout);
    else
        hqx_scale<hqx_variant::b, 2>(src, width, height, dst, hq2x_layout);
}

void hq3x_scale(const uint8_t *src, int32_t width, int32_t height, uint8_t *dst, hqx_variant variant) {
    if (variant == hqx_variant::a)
        hqx_scale<hqx_variant::a, 3>(src, width, height, dst, hq3x_layout);
    else
        hqx_scale<hqx_variant::b, 3>(src, width, height, dst, hq3x_layout);
}
