// Coordinates, viewports, world windows and clipping checked against a small model: random sequences of
// pixel sets, pixel reads, clears, viewport and world-window statements run on a 32-bit and on a
// palette image and on the model, which keeps its own cells and coordinate state by the statements'
// arithmetic; cells, read results, errors and the graphics cursor must agree after every statement.
#include "libzv/video/images.h"
#include "libzv/video/pixels.h"
#include "tests/support/runtime_screen.h"
#include "tests/support/take_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Nearest integer, ties to even; no 32-bit integer (or not a number) gives INT32_MIN, as the processor
// answers.
int32_t model_round(float v) {
    // nearbyint follows the current rounding mode, by default ties to even: 2.5 gives 2 and 3.5
    // gives 4.
    const float r = std::nearbyint(v);
    // Written as a negated range so that not-a-number, which fails both comparisons, lands here
    // too. The upper bound is exclusive because 2147483647 has no single-precision form.
    if (!(r >= -2147483648.0f && r < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(r);
}

// Sums of 32-bit registers wrap.
int32_t model_add(int32_t a, int32_t b) {
    // Done in unsigned arithmetic because signed overflow is undefined. An unrepresentable
    // coordinate plus an origin of 5 becomes -2147483643, still far outside an image.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// A channel value narrowed to single precision and rounded to nearest.
uint32_t model_narrow(double v) {
    // The narrowing to float must stay before the rounding: it can move a value onto or across a
    // half and so change the last digit.
    return static_cast<uint32_t>(std::nearbyint(static_cast<float>(v)));
}

// One channel: a = alpha / 255 in single precision; a x source in single; (1 - a) x destination and the
// sum in double.
uint32_t model_blend_channel(uint32_t alpha, uint32_t source, uint32_t destination) {
    // For alpha 64, source 200 and destination 100, a is about 0.251, the source part 50.196 and
    // the rest 74.902; the sum 125.098 is stored as 125. Changing the precision of a step can
    // shift results by one.
    const float a = static_cast<float>(alpha / 255.0);
    const float part = a * static_cast<float>(source);
    return model_narrow(static_cast<double>(part) + (1.0 - static_cast<double>(a)) * destination);
}

// Two alphas combined: (1 - (1 - i / 255)(1 - j / 255)) x 255, the quotients and differences narrowed
// to single precision and their product taken in single.
uint32_t model_combined_alpha(uint32_t i, uint32_t j) {
    // For 64 and 128 the factors are about 0.749 and 0.498, their product 0.373, and the result
    // 159.87 rounds to 160. If either alpha is 255 its factor is 0 and the result is 255.
    const float di = static_cast<float>(1.0 - static_cast<double>(static_cast<float>(i / 255.0)));
    const float dj = static_cast<float>(1.0 - static_cast<double>(static_cast<float>(j / 255.0)));
    const float product = di * dj;
    return model_narrow((1.0 - static_cast<double>(product)) * 255.0);
}

// A colour written over d with blending.
uint32_t model_blend(uint32_t d, uint32_t c) {
    const uint32_t alpha = c >> 24;
    // Full alpha replaces the destination including its alpha byte, and zero alpha leaves it
    // alone, so neither case goes through the arithmetic.
    if (alpha == 255) return c;
    if (alpha == 0) return d;
    // Half transparency is a plain average. Clearing each channel's low bit first keeps the halved
    // sum from spilling into the byte below, at the price of rounding down: 0xFF over 0x01 gives
    // 0x7F, not 0x80.
    if (alpha == 127 || alpha == 128)
        return (((d & 0xFEFEFE) + (c & 0xFEFEFE)) >> 1) | (model_combined_alpha(alpha, d >> 24) << 24);
    uint32_t out = model_combined_alpha(d >> 24, alpha) << 24;
    for (int shift : {0, 8, 16})
        out |= model_blend_channel(alpha, (c >> shift) & 0xFF, (d >> shift) & 0xFF) << shift;
    return out;
}

// One graphics image as the statements change it: the cells and the coordinate state.
struct CoordinateModel {
    int32_t width, height;
    bool wide;     // 32-bit cells, else palette indices
    uint32_t mask; // significant bits of a palette cell
    uint32_t foreground, background;
    int32_t glyph_height = 16;
    int32_t text_top = 1, text_bottom;
    std::vector<uint32_t> cells; // palette images: the stored byte
    // Viewport bounds are inclusive pixel numbers. The origin is kept apart from them because a
    // viewport can clip without moving the program's zero point.
    int32_t view_left = 0, view_top = 0, view_right, view_bottom, origin_x = 0, origin_y = 0;
    // 0 means plain image pixels, 1 pixels relative to the origin, 2 world coordinates. Mode 0
    // occurs only while the viewport is the whole image with origin 0.
    int coord_mode = 0;
    // In mode 2 a pixel is x * scale + offset, rounded, plus the origin; in the other modes the
    // scale is 1 and the offset 0.
    float scale_x = 1, scale_y = 1, offset_x = 0, offset_y = 0;
    float window_x1 = 0, window_y1 = 0, window_x2, window_y2;
    // The graphics cursor in the program's current units, so in world units in mode 2. It is not
    // rounded or clipped.
    float last_x, last_y;
    bool blend_off = false;

    CoordinateModel(int32_t w, int32_t h, bool is_wide, uint32_t color_mask)
        : width(w), height(h), wide(is_wide), mask(color_mask), foreground(is_wide ? 0xFFFFFFFF : 15),
          background(is_wide ? 0xFF000000 : 0), text_bottom(std::max(1, h / 16 - 1)), cells(size_t(w) * h),
          view_right(w - 1), view_bottom(h - 1), window_x2(float(w - 1)), window_y2(float(h - 1)),
          last_x(float(w) / 2), last_y(float(h) / 2) {}

    // There is no bounds check, so callers test with in_image or in_view, or clip beforehand.
    uint32_t &at(int32_t x, int32_t y) { return cells[size_t(y) * width + x]; }
    bool in_image(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    bool in_view(int32_t x, int32_t y) const {
        return x >= view_left && x <= view_right && y >= view_top && y <= view_bottom;
    }

    void map(float x, float y, int32_t &px, int32_t &py) const {
        if (coord_mode == 0) {
            px = model_round(x), py = model_round(y);
        } else if (coord_mode == 1) {
            // The origin is added after rounding, not before, which matters for ties: 0.5 with
            // origin 1 gives 0 + 1 = 1, whereas 1.5 would round to 2.
            px = model_add(model_round(x), origin_x), py = model_add(model_round(y), origin_y);
        } else {
            px = model_add(model_round(x * scale_x + offset_x), origin_x);
            py = model_add(model_round(y * scale_y + offset_y), origin_y);
        }
    }

    void write(int32_t x, int32_t y, uint32_t c) {
        // Palette cells lose the bits above the mask instead of raising an error: colour 20 on a
        // 16-colour image is stored as 4.
        if (!wide)
            at(x, y) = c & mask;
        else
            at(x, y) = blend_off ? c : model_blend(at(x, y), c);
    }

    // A rectangle in program coordinates, clipped to the viewport.
    void box(float x1, float y1, float x2, float y2, uint32_t c) {
        int32_t l, t, r, b;
        map(x1, y1, l, t);
        map(x2, y2, r, b);
        // Corners are put in order after mapping, because a world window whose y axis points up
        // reverses them.
        if (l > r) std::swap(l, r);
        if (t > b) std::swap(t, b);
        if (r < view_left || l > view_right || b < view_top || t > view_bottom) return;
        l = std::max(l, view_left), t = std::max(t, view_top);
        r = std::min(r, view_right), b = std::min(b, view_bottom);
        for (int32_t y = t; y <= b; ++y)
            for (int32_t x = l; x <= r; ++x) write(x, y, c);
    }

    // Pixel rows first..last become the colour's low byte, or the colour itself.
    void rows(int32_t first, int32_t last, uint32_t c) {
        // The rows are limited to the image, since text rows need not fit its height. Cells are
        // set directly, past write(), so neither blending nor the palette mask applies.
        for (int32_t y = std::max(first, 0); y <= std::min(last, height - 1); ++y)
            for (int32_t x = 0; x < width; ++x) at(x, y) = wide ? c : (c & 0xFF);
    }

    void pset(float x, float y, uint32_t c, int32_t passed, bool preset) {
        // Bit 1 makes the coordinates relative to the cursor and bit 2 says a colour is given.
        if (passed & 1) x += last_x, y += last_y;
        // The cursor moves before the clipping test, so a point that draws nothing still becomes
        // the base for the next relative one.
        last_x = x, last_y = y;
        if (!(passed & 2)) c = preset ? background : foreground;
        int32_t px, py;
        map(x, y, px, py);
        if (coord_mode == 0 ? !in_image(px, py) : !in_view(px, py)) return;
        write(px, py, c);
    }

    // Returns double so that -1 for a point outside the viewport stays distinct from the colour
    // 0xFFFFFFFF. Testing the viewport alone is enough in mode 0 too, where it equals the image.
    double point(float x, float y) {
        int32_t px, py;
        map(x, y, px, py);
        if (!in_view(px, py)) return -1;
        return wide ? at(px, py) : at(px, py) & mask;
    }

    double cursor(float n, int32_t &error) {
        // The selector is rounded like a coordinate, so 1.5 and 2.5 both select 2. Selectors 0 and
        // 1 give the position in whole pixels without the origin, 2 and 3 the unrounded program
        // units.
        switch (model_round(n)) {
        case 0:
            return model_round(coord_mode == 2 ? last_x * scale_x + offset_x : last_x);
        case 1:
            return model_round(coord_mode == 2 ? last_y * scale_y + offset_y : last_y);
        case 2:
            return last_x;
        case 3:
            return last_y;
        default:
            error = 5;
            return 0;
        }
    }

    void centre_cursor() {
        // Both edges count: a viewport over columns 10 to 19 has w = 10, and outside mode 2 the
        // cursor goes to 5, relative to the viewport.
        const float w = float(view_right - view_left + 1), h = float(view_bottom - view_top + 1);
        if (coord_mode == 2) {
            last_x = w / scale_x / 2 + offset_x;
            last_y = h / scale_y / 2 + offset_y;
        } else {
            last_x = w / 2;
            last_y = h / 2;
        }
    }

    int32_t cls(int32_t method, uint32_t c, int32_t passed) {
        if (passed & 2) {
            // The colour and then the method are checked before anything is drawn, so a refused
            // clear changes neither cells nor cursor.
            if (!wide && c > mask) return 5;
        } else {
            c = background;
        }
        if ((passed & 1) && (method < 0 || method > 2)) return 5;
        if (!(passed & 1)) method = 1; // omitted: the viewport, as method 1 on a graphics image
        // The text area is cleared without moving the graphics cursor, hence the early return.
        // With 16-pixel glyphs and text row 1 alone, that is pixel rows 0 to 15.
        if (method == 2) {
            blend_off = true;
            rows((text_top - 1) * glyph_height, text_bottom * glyph_height - 1, c);
            blend_off = false;
            return 0;
        }
        // box() draws through write(), which would blend a transparent colour with the old pixels;
        // a clear has to replace them.
        blend_off = true;
        // In modes 1 and 2 the clear is a filled box over the current window. In mode 1 that
        // window spans the image's size from the origin, so clipping cuts it down to exactly the
        // viewport.
        if (method == 0 || coord_mode == 0)
            rows(0, height - 1, c);
        else
            box(window_x1, window_y1, window_x2, window_y2, c);
        blend_off = false;
        centre_cursor();
        return 0;
    }

    void refit_window() {
        // A new viewport keeps the world window and stretches it to the new size. The cursor is
        // left alone, so it keeps its world position and lands on another pixel.
        if (coord_mode != 2) return;
        scale_x = float(view_right - view_left) / (window_x2 - window_x1);
        scale_y = float(view_bottom - view_top) / (window_y2 - window_y1);
        offset_x = -window_x1 * scale_x;
        offset_y = window_y2 < window_y1 ? -window_y2 * scale_y + float(view_bottom) : -window_y1 * scale_y;
    }

    // Bits of passed: 1 for corners, 2 for coordinates that stay relative to the image, 4 for a
    // fill and 8 for a border. Returns the error number, 0 when accepted.
    int32_t view(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t fill, uint32_t border,
                 int32_t passed) {
        if (passed & 1) {
            // Both corners must lie in the image, and options without corners are refused; either
            // way the old viewport stays.
            if (!in_image(x1, y1) || !in_image(x2, y2)) return 5;
        } else if (passed & 14) {
            return 5;
        }
        if (passed & 1) {
            view_left = std::min(x1, x2), view_right = std::max(x1, x2);
            view_top = std::min(y1, y2), view_bottom = std::max(y1, y2);
            // With bit 2 the viewport merely clips; without it the program's (0, 0) becomes the
            // upper left corner.
            origin_x = (passed & 2) ? 0 : view_left;
            origin_y = (passed & 2) ? 0 : view_top;
            // A world window in force stays in force: only plain pixel coordinates switch to mode
            // 1, and dropping the viewport turns only mode 1 back into 0.
            if (coord_mode == 0) coord_mode = 1;
        } else {
            view_left = view_top = origin_x = origin_y = 0;
            view_right = width - 1, view_bottom = height - 1;
            if (coord_mode == 1) coord_mode = 0;
        }
        // Must come before the fill, which maps the window's corners with the new scale and
        // offset.
        refit_window();
        if (passed & 4) box(window_x1, window_y1, window_x2, window_y2, fill);
        if (passed & 8) {
            // The border lies one pixel outside the viewport, so write() is guarded by the image
            // bounds, not the viewport's. Along an image edge that side of the frame is dropped.
            for (int32_t y = view_top - 1; y <= view_bottom + 1; ++y)
                for (int32_t x = view_left - 1; x <= view_right + 1; ++x) {
                    const bool frame = x == view_left - 1 || x == view_right + 1 || y == view_top - 1 ||
                                       y == view_bottom + 1;
                    if (frame && in_image(x, y)) write(x, y, border);
                }
        }
        return 0;
    }

    int32_t window(float x1, float y1, float x2, float y2, int32_t passed) {
        if ((passed & 2) && !(passed & 1)) return 5;
        if ((passed & 1) && (x1 == x2 || y1 == y2)) return 5;
        // The cursor is turned into pixels with the old scale here and back into units with the
        // new one below, so it stays at the same spot while the coordinates change around it.
        float cx = last_x, cy = last_y;
        if (coord_mode == 2) cx = cx * scale_x + offset_x, cy = cy * scale_y + offset_y;
        if (passed & 1) {
            // Corners are sorted first, so their order in the call does not matter. Without bit 2,
            // y is then swapped again to make y1 the larger value, which gives a negative scale
            // and a y axis pointing up.
            if (x1 > x2) std::swap(x1, x2);
            if (y1 > y2) std::swap(y1, y2);
            if (!(passed & 2)) std::swap(y1, y2);
            coord_mode = 2;
            scale_x = float(view_right - view_left) / (x2 - x1);
            scale_y = float(view_bottom - view_top) / (y2 - y1);
            offset_x = -x1 * scale_x;
            // With y from 0 to 10 over a viewport of rows 0 to 28 and no bit 2, the scale is 28 /
            // -10 = -2.8 and the offset 28: world y 10 maps to row 0 and world y 0 to row 28.
            offset_y = (passed & 2) ? -y1 * scale_y : -y2 * scale_y + float(view_bottom - view_top);
            window_x1 = x1, window_y1 = y1, window_x2 = x2, window_y2 = y2;
            // A window equal to the image's own pixel grid counts as no window at all and falls
            // through to the reset below.
            const bool identity = x1 == 0 && y1 == 0 && x2 == float(width - 1) && y2 == float(height - 1) &&
                                  scale_x == 1 && scale_y == 1 && offset_x == 0 && offset_y == 0;
            if (!identity) {
                last_x = (cx - offset_x) / scale_x;
                last_y = (cy - offset_y) / scale_y;
                return 0;
            }
        }
        coord_mode = 1;
        scale_x = scale_y = 1;
        offset_x = offset_y = 0;
        window_x1 = window_y1 = 0;
        window_x2 = float(width - 1), window_y2 = float(height - 1);
        // Without a world window the mode depends on the viewport: 0 if it covers the whole image
        // with no origin, else 1.
        if (view_left == 0 && view_top == 0 && view_right == width - 1 && view_bottom == height - 1 &&
            origin_x == 0 && origin_y == 0)
            coord_mode = 0;
        // Scale is now 1 and offset 0, so the pixel position is also the position in program
        // units.
        last_x = cx, last_y = cy;
        return 0;
    }
};

// Equal, or both not a number (a world window over a one-pixel viewport divides by a zero scale).
bool same(double a, double b) {
    // A plain comparison is not enough, since not-a-number differs from itself and the agreeing
    // results would count as a failure.
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Fixture that draws random statements and applies each to the runtime's image and to the model.
// The model's state also steers the choice of coordinates, so that they land where mistakes would
// show.
struct CoordinatesModel : RuntimeScreen {
    // The fixed seed makes a run repeat exactly. Adding or reordering draws changes the statements
    // that follow.
    std::mt19937 rng{20240611};
    std::deque<std::string> trail; // the last statements, for a failure message

    // n must not be 0.
    uint32_t below(uint32_t n) { return rng() % n; }
    // -range..range in quarters, so halves (the rounding ties) come up often.
    float quarters(int32_t range) { return float(int32_t(below(uint32_t(8 * range + 1))) - 4 * range) / 4; }

    uint32_t colour(const CoordinateModel &m) {
        if (!m.wide) return below(21); // 16 and above exceed a 16-colour image's mask
        const uint32_t rgb = rng() & 0xFFFFFF;
        static const uint32_t alphas[] = {255, 0, 127, 128};
        // Four of the six picks choose an alpha that model_blend treats as a special case; the
        // other two give a random alpha for the general formula.
        const uint32_t pick = below(6);
        return rgb | ((pick < 4 ? alphas[pick] : rng() & 0xFF) << 24);
    }
    // A pixel near an edge of the viewport (lo..hi) or of the image (0..size - 1).
    float near_edge(int32_t lo, int32_t hi, int32_t size) {
        const int32_t edges[] = {lo - 1, lo, hi, hi + 1, -1, 0, size - 1, size};
        // Adds -0.5 to 0.5 in quarters, so a point can sit exactly on the tie between two pixels
        // at an edge.
        return float(edges[below(8)]) + float(int32_t(below(5)) - 2) / 4;
    }
    // A coordinate pair in the program's current units: anywhere in and around the viewport, near one of
    // its edges or the image's, or far beyond.
    std::pair<float, float> place(const CoordinateModel &m) {
        if (below(40) == 0) { // no 32-bit pixel number holds these
            static const float far[] = {3e9f, -3e9f, 1e30f, -2147483648.0f};
            return below(2) ? std::pair(far[below(4)], 1.0f) : std::pair(1.0f, far[below(4)]);
        }
        if (below(3) == 0) {
            const float px = near_edge(m.view_left, m.view_right, m.width) - float(m.origin_x);
            const float py = near_edge(m.view_top, m.view_bottom, m.height) - float(m.origin_y);
            if (m.coord_mode < 2) return {px, py};
            // Undoes the mapping so that the chosen pixel is reached through the world window. A
            // viewport one pixel wide or high has scale 0 and cannot be inverted, so those cases
            // go on to the choice below.
            if (m.scale_x != 0 && m.scale_y != 0)
                return {(px - m.offset_x) / m.scale_x, (py - m.offset_y) / m.scale_y};
        }
        if (m.coord_mode == 2) {
            // A fraction from -0.20 to 1.20 of the window, so some points fall outside it on
            // either side.
            const float u = float(int32_t(below(141)) - 20) / 100, v = float(int32_t(below(141)) - 20) / 100;
            return {m.window_x1 + (m.window_x2 - m.window_x1) * u,
                    m.window_y1 + (m.window_y2 - m.window_y1) * v};
        }
        // For a width of 37 this is 18 plus or minus 21, or -3 to 39 in quarter steps.
        return {quarters(m.width / 2 + 3) + float(m.width / 2),
                quarters(m.height / 2 + 3) + float(m.height / 2)};
    }
    float world_value(const CoordinateModel &m) {
        static const float picks[] = {-7.5f, -1, 0, 0.25f, 1, 2, 10, 100};
        // The short list makes equal corners likely, which tests the refusal of an empty window;
        // the image's last column and row help to form windows that match the pixel grid.
        const uint32_t k = below(11);
        if (k < 8) return picks[k];
        if (k == 8) return float(m.width - 1);
        if (k == 9) return float(m.height - 1);
        return quarters(60);
    }

    void note(const std::string &s) {
        trail.push_back(s);
        if (trail.size() > 12) trail.pop_front();
    }
    std::string history() const {
        std::string all;
        for (const std::string &s : trail) all += "  " + s + "\n";
        return all;
    }

    // One random statement on the image and on the model; false once they disagree.
    bool step(CoordinateModel &m, int32_t handle) {
        std::ostringstream what;
        int32_t expected_error = 0;
        // Out of 100 draws, about 28 set a pixel, 27 read one, 5 ask for the cursor, 10 clear, 15
        // change the viewport and 15 the world window.
        const uint32_t op = below(100);
        if (op < 28) {
            const int32_t passed = int32_t(below(4));
            auto [x, y] = place(m);
            // Relative steps are kept within -3 to 3, since a full coordinate added to the cursor
            // would soon carry it far out of the image.
            if (passed & 1) x = quarters(3), y = quarters(3);
            const uint32_t c = colour(m);
            const bool preset = below(6) == 0;
            what << (preset ? "PRESET " : "PSET ") << x << ", " << y << " colour " << std::hex << c
                 << std::dec << " passed " << passed;
            (preset ? sub_preset : sub_pset)(x, y, c, passed);
            m.pset(x, y, c, passed, preset);
        } else if (op < 55) {
            const auto [x, y] = place(m);
            what << "POINT " << x << ", " << y;
            const double got = func_point(x, y, 1), want = m.point(x, y);
            if (!same(got, want)) {
                // These comparisons fail before note() has run, so the statement is put in the
                // message separately.
                ADD_FAILURE() << what.str() << " read " << got << ", the model " << want << "\n" << history();
                return false;
            }
        } else if (op < 60) {
            // From -5 to 5 in quarters: valid selectors, refused ones, and ties between them such
            // as 3.5, which rounds to the refused 4.
            const float n = quarters(5);
            what << "POINT(" << n << ")";
            const double got = func_point(n, 0, 0), want = m.cursor(n, expected_error);
            if (!same(got, want)) {
                ADD_FAILURE() << what.str() << " gave " << got << ", the model " << want << "\n" << history();
                return false;
            }
        } else if (op < 70) {
            const int32_t passed = int32_t(below(4));
            // From -1 to 3, one beyond the valid methods on each side.
            const int32_t method = int32_t(below(5)) - 1;
            const uint32_t c = colour(m);
            what << "CLS " << method << ", " << std::hex << c << std::dec << " passed " << passed;
            sub_cls(method, c, passed);
            expected_error = m.cls(method, c, passed);
        } else if (op < 85) {
            // A third of the viewports are resets; the others have corners plus random option
            // bits, with the mask 14 keeping bit 1 under the control of the 1 in front.
            int32_t passed = below(3) == 0 ? 0 : 1 | int32_t(below(16) & 14);
            if (below(20) == 0) passed = int32_t(below(16)); // options without corners now and then
            // From -1 to the width itself, so a corner can lie one pixel outside on either side
            // and be refused.
            const int32_t x1 = int32_t(below(uint32_t(m.width + 2))) - 1,
                          x2 = int32_t(below(uint32_t(m.width + 2))) - 1;
            const int32_t y1 = int32_t(below(uint32_t(m.height + 2))) - 1,
                          y2 = int32_t(below(uint32_t(m.height + 2))) - 1;
            const uint32_t fill = colour(m), border = colour(m);
            what << "VIEW " << x1 << ", " << y1 << " - " << x2 << ", " << y2 << " passed " << passed;
            zvg_sub_view(x1, y1, x2, y2, fill, border, passed);
            expected_error = m.view(x1, y1, x2, y2, fill, border, passed);
        } else {
            int32_t passed = below(2) == 0 ? 0 : 1 | int32_t(below(2) * 2);
            // Bit 2 without corners, which must raise error 5.
            if (below(30) == 0) passed = 2;
            float x1 = world_value(m), y1 = world_value(m), x2 = world_value(m), y2 = world_value(m);
            // The image's own pixel grid with y downwards, drawn on purpose because chance would
            // seldom reach the branch that treats it as no window.
            if (below(10) == 0) x1 = 0, y1 = 0, x2 = float(m.width - 1), y2 = float(m.height - 1), passed = 3;
            what << "WINDOW " << x1 << ", " << y1 << " - " << x2 << ", " << y2 << " passed " << passed;
            zvg_sub_window(x1, y1, x2, y2, passed);
            expected_error = m.window(x1, y1, x2, y2, passed);
        }
        // Recorded before the checks below, so that the history in their messages ends with the
        // failing statement.
        note(what.str());
        // Taking the error also clears it; left pending, it would keep later statements from
        // running.
        const int32_t got_error = take_error();
        if (got_error != expected_error) {
            ADD_FAILURE() << what.str() << " raised " << got_error << ", the model " << expected_error << "\n"
                          << history();
            return false;
        }
        const img_struct &im = img[-handle];
        for (int32_t y = 0; y < m.height; ++y)
            for (int32_t x = 0; x < m.width; ++x) {
                const size_t i = size_t(y) * m.width + x;
                // Palette cells are compared as the whole stored byte, not masked, so stray high
                // bits count as a difference.
                const uint32_t cell =
                    m.wide ? reinterpret_cast<const uint32_t *>(im.pixels)[i] : im.pixels[i];
                if (cell != m.cells[i]) {
                    ADD_FAILURE() << "after " << what.str() << ": pixel (" << x << ", " << y << ") is "
                                  << std::hex << cell << ", the model's " << m.cells[i] << std::dec << "\n"
                                  << history();
                    return false;
                }
            }
        // The graphics cursor exactly.
        int32_t unused = 0;
        // Selectors 2 and 3 return the cursor unrounded, so a drift too small to move a pixel is
        // caught at once. They raise no error, hence the ignored variable.
        if (!same(func_point(2, 0, 0), m.cursor(2, unused)) ||
            !same(func_point(3, 0, 0), m.cursor(3, unused))) {
            ADD_FAILURE() << "after " << what.str() << ": cursor (" << func_point(2, 0, 0) << ", "
                          << func_point(3, 0, 0) << "), the model's (" << m.last_x << ", " << m.last_y
                          << ")\n"
                          << history();
            return false;
        }
        return true;
    }

    void run(int32_t width, int32_t height, int32_t mode, int steps) {
        const int32_t h = func__newimage(width, height, mode, 1);
        ASSERT_LT(h, -1);
        // The image must be both destination and source, since pixels are written to the one and
        // read from the other.
        sub__dest(h);
        sub__source(h);
        // The colour mask is taken from the runtime's image; the rest of the model's state is set
        // up by its own constructor.
        CoordinateModel m(width, height, mode == 32, img[-h].color_mask);
        for (int i = 0; i < steps; ++i)
            if (!step(m, h)) return;
    }
};

TEST_F(CoordinatesModel, ThirtyTwoBitImage) {
    // The odd width and height put the starting cursor on halves, 18.5 and 14.5, so rounding ties
    // matter from the first relative step.
    run(37, 29, 32, 4000);
}

TEST_F(CoordinatesModel, PaletteImage) {
    // Here the model stores masked bytes without blending, and colours up to 20 test both the
    // masking and the refusal in CLS.
    run(45, 33, 12, 4000);
}

} // namespace
