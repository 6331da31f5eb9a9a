// MMPX 2x: each pixel becomes a 2x2 block of copies of itself or of its neighbours, chosen by ordered
// rules on exact colour equality and a brightness key, so no new colour is ever made.
#include "scaler_pixels.h"
#include "scalers.h"

namespace {

// Brightness key: r + g + b, with lower alpha ranking brighter.
int lum(uint32_t p) {
    return (channel(p, 0) + channel(p, 1) + channel(p, 2) + 1) * (256 - channel(p, 3));
}

// The output block of E, top-left J, top-right K, bottom-left L, bottom-right M.
struct block {
    uint32_t j, k, l, m;
};

// Neighbours are named as the algorithm's authors name them:
//         P
//       A B C
//     Q D E F R
//       G H I
//         S
block mmpx_block(const clamped_image &in, int32_t x, int32_t y) {
    auto at = [&](int dx, int dy) { return in.at(int64_t(x) + dx, int64_t(y) + dy); };
    const uint32_t A = at(-1, -1), B = at(0, -1), C = at(1, -1);
    const uint32_t D = at(-1, 0), E = at(0, 0), F = at(1, 0);
    const uint32_t G = at(-1, 1), H = at(0, 1), I = at(1, 1);
    block o{E, E, E, E};
    // Inside a flat area no rule can fire.
    if (A == E && B == E && C == E && D == E && F == E && G == E && H == E && I == E) return o;

    const uint32_t P = at(0, -2), Q = at(-2, 0), R = at(2, 0), S = at(0, 2);
    const int lB = lum(B), lD = lum(D), lE = lum(E), lF = lum(F), lH = lum(H);

    // 1:1 slopes: fill the corner between two equal edge neighbours.
    if (D == B && D != H && D != F && (lE >= lD || E == A) && (E == A || E == C || E == G) &&
        (lE < lD || A != D || E != P || E != Q))
        o.j = D;
    if (B == F && B != D && B != H && (lE >= lB || E == C) && (E == A || E == C || E == I) &&
        (lE < lB || C != B || E != P || E != R))
        o.k = B;
    if (H == D && H != F && H != B && (lE >= lH || E == G) && (E == A || E == G || E == I) &&
        (lE < lH || G != H || E != S || E != Q))
        o.l = H;
    if (F == H && F != B && F != D && (lE >= lF || E == I) && (E == C || E == G || E == I) &&
        (lE < lF || I != H || E != R || E != S))
        o.m = F;

    // Line crossings: a line through E's side reconnects across it.
    if (E != F && C == E && I == E && D == E && Q == E && B == F && H == F && at(3, 0) != F) o.k = o.m = F;
    if (E != D && A == E && G == E && F == E && R == E && B == D && H == D && at(-3, 0) != D) o.j = o.l = D;
    if (E != H && G == E && I == E && B == E && P == E && D == H && F == H && at(0, 3) != H) o.l = o.m = H;
    if (E != B && A == E && C == E && H == E && S == E && D == B && F == B && at(0, -3) != B) o.j = o.k = B;

    // The tip of a bright triangle loses the half of its block that faces away from the base.
    if (lB < lE && G == E && H == E && I == E && S == E && E != A && E != D && E != C && E != F)
        o.j = o.k = B;
    if (lH < lE && A == E && B == E && C == E && P == E && E != D && E != G && E != I && E != F)
        o.l = o.m = H;
    if (lF < lE && A == E && D == E && G == E && Q == E && E != B && E != C && E != I && E != H)
        o.k = o.m = F;
    if (lD < lE && C == E && F == E && I == E && R == E && E != B && E != A && E != G && E != H)
        o.j = o.l = D;

    // 2:1 slopes copy one output sub-pixel into another, in this order, each seeing the ones before.
    if (H != B) {
        if (H != A && H != E && H != C) {
            if (G == H && F == H && R == H && H != D && H != at(2, -1)) o.l = o.m;
            if (I == H && D == H && Q == H && H != F && H != at(-2, -1)) o.m = o.l;
        }
        if (B != I && B != G && B != E) {
            if (A == B && F == B && R == B && B != D && B != at(2, 1)) o.j = o.k;
            if (C == B && D == B && Q == B && B != F && B != at(-2, 1)) o.k = o.j;
        }
    }
    if (F != D) {
        if (D != I && D != E && D != C) {
            if (A == D && H == D && S == D && D != B && D != at(1, 2)) o.j = o.l;
            if (G == D && B == D && P == D && D != H && D != at(1, -2)) o.l = o.j;
        }
        if (F != E && F != A && F != G) {
            if (C == F && H == F && S == F && F != B && F != at(-1, 2)) o.k = o.m;
            if (I == F && B == F && P == F && F != H && F != at(-1, -2)) o.m = o.k;
        }
    }
    return o;
}

} // namespace

void mmpx2_scale(const uint8_t *src, int32_t width, int32_t height, uint8_t *dst) {
    const clamped_image in{src, width, height};
    const int64_t out_width = int64_t(width) * 2;
    for (int32_t y = 0; y < height; y++) {
        uint8_t *top = dst + pixel_offset(0, int64_t(y) * 2, out_width);
        uint8_t *bottom = top + size_t(out_width) * 4;
        for (int32_t x = 0; x < width; x++) {
            const block o = mmpx_block(in, x, y);
            store_pixel(top + size_t(x) * 8, o.j), store_pixel(top + size_t(x) * 8 + 4, o.k);
            store_pixel(bottom + size_t(x) * 8, o.l), store_pixel(bottom + size_t(x) * 8 + 4, o.m);
        }
    }
}
