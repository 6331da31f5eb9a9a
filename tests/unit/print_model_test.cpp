// Printing checked against a small model of its rules over random operation sequences (fixed seed):
// the cursor, the held line advance, the text window and its scrolling, tab characters and print
// zones, the column and space items, control characters, clearing and the cursor statement, on text
// images and on 32-bit and palette images in fonts 8, 14 and 16. The model keeps its own cells (text)
// or pixels (graphics), drawn from the packed glyph tables, and after every operation the cursor, the
// window, the queries, the error and every cell or pixel are compared.
#include "libzv/text/glyph_tables.h"
#include "libzv/text/print.h"
#include "tests/support/runtime_screen.h"
#include "tests/support/take_error.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// The built-in fonts' cells, written out here rather than read from the runtime's tables.
struct model_font {
    int32_t handle, width, height;
};
constexpr model_font kModelFonts[] = {{8, 8, 8},  {14, 8, 14},  {16, 8, 16},
                                      {9, 16, 8}, {15, 16, 14}, {17, 16, 16}};

model_font model_font_of(int32_t handle) {
    for (const model_font &f : kModelFonts)
        if (f.handle == handle) return f;
    return {handle, 0, 0};
}

// Whether pixel (x, y) of character c in graphics font f (8, 14 or 16) is ink.
bool model_ink(int32_t f, uint8_t c, int32_t y, int32_t x) {
    const uint8_t bits = f == 8 ? glyph_bits_8x8[c][y] : glyph_bits_8x16[c][f == 14 ? y + 1 : y];
    return bits & (0x80 >> x);
}

// An image as the printing rules see it. Text images hold character | attribute << 8 per cell,
// graphics images their pixel values.
struct PrintModel {
    bool text = false, one_byte = false;
    int32_t width = 0, height = 0; // cells of a text image, pixels of a graphics one
    uint32_t color_mask = 0xFFFFFFFF;
    int32_t font = 16;
    uint32_t fg = 0, bg = 0;
    int32_t print_mode = 3;
    bool controls = true;
    int32_t column = 1, row = 1, held = 0, top = 1, bottom = 1;
    int32_t visible = 0, first_line = 4, last_line = 4;
    std::vector<uint32_t> content;

    int32_t font_width() const { return model_font_of(font).width; }
    int32_t font_height() const { return model_font_of(font).height; }
    int32_t columns() const { return text ? width : width / font_width(); }
    int32_t rows() const { return text ? height : height / font_height(); }

    void select_font(int32_t f) {
        font = f;
        column = row = top = 1;
        bottom = std::max(rows() - 1, 1);
    }

    // A pixel written as glyphs write them: palette images keep the mask's bits; 32-bit images take an
    // opaque colour and keep the pixel under a fully transparent one (no other alpha is used here).
    void plot(int32_t x, int32_t y, uint32_t colour) {
        uint32_t &p = content[size_t(y) * width + x];
        if (one_byte)
            p = colour & color_mask;
        else if (colour >> 24)
            p = colour;
    }

    uint8_t blank_attribute() const { return uint8_t((fg & 15) + (bg & 7) * 16 + (fg & 16) * 8); }

    void draw(uint8_t c) {
        if (text) {
            const uint8_t attribute = uint8_t(bg * 16 + (fg & 15) + (fg & 16) * 8);
            content[size_t(row - 1) * width + column - 1] = c | uint32_t(attribute) << 8;
            return;
        }
        const int32_t x0 = (column - 1) * font_width(), y0 = (row - 1) * font_height();
        for (int32_t y = 0; y < font_height(); ++y)
            for (int32_t x = 0; x < 8; ++x) {
                const bool ink = model_ink(font, c, y, x);
                if (ink && print_mode != 2) plot(x0 + x, y0 + y, fg);
                if (!ink && print_mode != 1) plot(x0 + x, y0 + y, bg);
            }
    }

    // Rows top + 1 to bottom move up one row; the bottom row is blanked (text) or filled with the
    // background as it is (graphics: its low byte on palette images, unblended on 32-bit ones).
    void scroll() {
        const int32_t unit = text ? 1 : font_height();
        const size_t row_values = size_t(width) * unit;
        auto at = [&](int32_t r) { return content.begin() + ptrdiff_t(size_t(r - 1) * row_values); };
        std::copy(at(top + 1), at(bottom + 1), at(top));
        const uint32_t fill = text ? ' ' | uint32_t(blank_attribute()) << 8 : one_byte ? bg & 255 : bg;
        std::fill(at(bottom), at(bottom + 1), fill);
    }

    void newline() {
        ++row;
        column = 1;
        if (row <= bottom) return;
        scroll();
        row = bottom;
    }

    void clear() {
        if (text) {
            const uint32_t blank = ' ' | uint32_t(blank_attribute()) << 8;
            for (int32_t r = 1; r <= height; ++r)
                if ((r >= top && r <= bottom) || r == height)
                    std::fill_n(content.begin() + ptrdiff_t(size_t(r - 1) * width), width, blank);
        } else {
            std::fill(content.begin(), content.end(), one_byte ? bg & 255 : bg);
        }
        row = top;
        column = 1;
    }

    // True when c is a control character (it then acts instead of being drawn).
    bool control(uint8_t c) {
        const int32_t last_column = columns();
        switch (c) {
        case 10:
        case 13:
            newline();
            return true;
        case 11:
            column = 1;
            row = top;
            return true;
        case 12:
            clear();
            return true;
        case 28:
            if (column == last_column && row >= bottom) return true;
            if (++column > last_column) {
                column = 1;
                ++row;
            }
            return true;
        case 29:
            if (column == 1 && (row == top || row > bottom)) return true;
            if (column == 1) {
                column = last_column;
                --row;
            } else {
                --column;
            }
            return true;
        case 30:
            if (top < row && row <= bottom) --row;
            return true;
        case 31:
            if (top <= row && row < bottom) ++row;
            return true;
        }
        return false;
    }

    // Draws c and moves on; a full line advances unless c ends a string printed without a line end,
    // which holds the cursor on the last cell. Returns whether the line advanced.
    bool put(uint8_t c, bool nl, bool last) {
        draw(c);
        ++column;
        const int32_t f = font_width();
        const bool full = text ? column > width : f * (column - 1) > width - f;
        if (!full) return false;
        if (!nl && last) {
            column = text ? column - 1 : width / f;
            held = 1;
            return false;
        }
        newline();
        return true;
    }

    bool tab_character(bool nl, bool last) {
        do {
            if (put(' ', nl, last)) return true;
        } while (!held && (column - 1) % 8 != 0);
        return false;
    }

    void print(const std::string &s, bool nl) {
        if (held && !s.empty()) {
            held = 0;
            newline();
        } else if (held && nl) {
            held = 0;
        }
        bool advanced = false;
        for (size_t i = 0; i < s.size(); ++i) {
            const uint8_t c = uint8_t(s[i]);
            const bool last = i + 1 == s.size();
            advanced = false;
            if (controls && c == 9)
                advanced = tab_character(nl, last);
            else if (!controls || !control(c))
                advanced = put(c, nl, last);
        }
        if (nl && !advanced) newline();
    }

    void makefit(const std::string &s) {
        if (held || column == 1) return;
        const int64_t length = int64_t(s.size());
        const bool over = text ? column + length - 1 > width
                               : int64_t(font_width()) * (column - 1) + font_width() * length > width;
        if (over) newline();
    }

    void tab() {
        if (held) {
            newline();
            held = 0;
            return;
        }
        const int32_t last_column = columns();
        for (;;) {
            print(" ", false);
            const int32_t k = column;
            if (k == 1 || k == last_column || ((k - 1) % 14 == 0 && k <= last_column - 13)) return;
        }
    }

    std::string column_item(int64_t n, int32_t &error) const {
        if (n < -32768 || n > 32767) {
            error = 6;
            return "";
        }
        const int32_t range = columns();
        if (n > range) n %= range;
        if (n < 1) n = 1;
        if (n < column) return "\r" + std::string(size_t(n - 1), ' ');
        return std::string(size_t(n - column), ' ');
    }

    std::string space_item(int64_t n, int32_t &error) const {
        if (n < -32768 || n > 32767) {
            error = 6;
            return "";
        }
        n = std::max<int64_t>(n, 0) % columns();
        const int32_t left = columns() - column + 1;
        if (n > left) return "\r" + std::string(size_t(n - left), ' ');
        return std::string(size_t(n), ' ');
    }

    int32_t view_print(int32_t t, int32_t b, bool given) {
        if (!given) {
            t = 1;
            b = rows();
        } else if (t < 1 || t > rows() || b < t || b > rows()) {
            return 5;
        }
        top = t;
        bottom = b;
        row = t;
        column = 1;
        held = 0;
        return 0;
    }

    // The image is no screen page, so a row below the window is only ever its last row.
    int32_t locate(int32_t r, int32_t c, int32_t shown, int32_t first, int32_t last, int32_t passed) {
        if ((passed & 1) && (r < top || (r > bottom && r != rows()))) return 5;
        if ((passed & 2) && (c < 1 || c > columns())) return 5;
        if ((passed & 4) && shown != 0 && shown != 1) return 5;
        if ((passed & 8) && (first < 0 || first > 31)) return 5;
        if ((passed & 16) && (last < 0 || last > 31)) return 5;
        if (passed & 1) {
            row = r;
            held = 0;
        }
        if (passed & 2) {
            column = c;
            held = 0;
        }
        if (!(passed & 3) && held) held = 2;
        if (passed & 4) visible = shown != 0;
        if (passed & 8) first_line = first;
        if (passed & 16) last_line = last;
        return 0;
    }

    int32_t pos() const { return held ? 1 : column; }
    int32_t csrlin() const {
        if (!held) return row;
        return row >= bottom ? bottom : row + 1;
    }
};

struct ImageCase {
    const char *name;
    int32_t mode, width, height, font;
};

// Sizes with columns that are and are not a multiple of the 14-column print zones, pixel rows and
// columns left over below and right of the last whole cell, and windows of a single row.
constexpr ImageCase kImageCases[] = {
    {"text_20x6", 0, 20, 6, 16},
    {"text_7x3", 0, 7, 3, 16},
    {"text_5x1", 0, 5, 1, 16},
    {"text_80x25", 0, 80, 25, 16},
    {"text_28x4", 0, 28, 4, 16},
    {"text_33x2", 0, 33, 2, 16},
    {"rgb_100x61_font16", 32, 100, 61, 16},
    {"rgb_64x40_font8", 32, 64, 40, 8},
    {"rgb_50x45_font14", 32, 50, 45, 14},
    {"rgb_28_columns_one_row", 32, 227, 16, 16},
    {"mode13_72x50_font8", 13, 72, 50, 8},
    {"mode256_60x33_font14", 256, 60, 33, 14},
    {"mode12_88x35_font16", 12, 88, 35, 16},
};

// A small fixed-seed generator of our own, so the sequences are the same with every standard library.
struct ModelRandom {
    uint64_t state;
    uint32_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return uint32_t((state * 0x2545F4914F6CDD1DULL) >> 32);
    }
    // 0 to n - 1.
    int32_t below(int32_t n) { return int32_t(next() % uint32_t(n)); }
    // lo to hi inclusive.
    int32_t between(int32_t lo, int32_t hi) { return lo + below(hi - lo + 1); }
};

// Characters as programs print them: mostly plain text, some code page graphics, glyph-only codes
// (0, 8, 27), and the control characters but the bell (which would only sound).
uint8_t random_character(ModelRandom &r) {
    static const uint8_t controls[] = {9, 9, 9, 10, 13, 11, 28, 29, 30, 31};
    static const uint8_t glyph_only[] = {0, 8, 27, 255};
    const int32_t k = r.below(100);
    if (k < 55) return uint8_t(r.between(32, 126));
    if (k < 70) return uint8_t(r.between(128, 254));
    if (k < 75) return glyph_only[r.below(4)];
    if (k < 76) return 12; // a clear now and then
    return controls[r.below(10)];
}

std::string random_text(ModelRandom &r, int32_t columns) {
    const int32_t k = r.below(10);
    const int32_t length = k == 0 ? 0 : k < 6 ? r.between(1, 5) : r.between(6, 2 * columns + 2);
    std::string s;
    for (int32_t i = 0; i < length; ++i) s += char(random_character(r));
    return s;
}

std::string printable(const std::string &s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 32 && c < 127) {
            out += char(c);
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// Colours the colour statement accepts for the image, a few of them transparent on 32-bit images.
uint32_t random_colour(ModelRandom &r, int32_t mode, bool background) {
    static const uint32_t rgb[] = {0xFFFFFFFF, 0xFF000000, 0xFF102030, 0xFFF0E0D0, 0xFF00FF00, 0x00FF0000};
    switch (mode) {
    case 0:
        return uint32_t(background ? r.below(16) : r.below(32));
    case 32:
        return rgb[r.below(6)];
    case 12:
        return uint32_t(r.below(16));
    default:
        return uint32_t(r.below(256));
    }
}

using PrintModelTest = RuntimeScreen;

// Runs one random sequence on one image; stops at the first difference and reports the operations
// that led to it.
class ModelRun {
  public:
    ModelRun(const ImageCase &image, uint64_t seed, uint32_t mark) : k_(image), random_{seed}, mark_(mark) {}

    void run(int32_t operations) {
        start();
        for (int32_t i = 0; i < operations && !failed_; ++i) {
            step();
            zvs_cleanup_temps(mark_, 0); // the end of the statement releases its temporaries
            compare();
        }
    }

  private:
    const ImageCase &k_;
    ModelRandom random_;
    uint32_t mark_;
    PrintModel m_;
    std::deque<std::string> log_;
    int32_t expected_error_ = 0;
    bool failed_ = false;

    void note(const std::string &what) {
        log_.push_back(what);
        if (log_.size() > 14) log_.pop_front();
    }

    void start() {
        sub__controlchr(1);
        const int32_t handle = func__newimage(k_.width, k_.height, k_.mode, 1);
        if (take_error() || handle >= -1) return fail("the image was not made");
        sub__dest(handle);
        m_.text = k_.mode == 0;
        m_.one_byte = k_.mode != 0 && k_.mode != 32;
        m_.width = k_.width;
        m_.height = k_.height;
        m_.color_mask = k_.mode == 12 ? 15 : m_.one_byte ? 255 : 0xFFFFFFFF;
        m_.fg = k_.mode == 0 ? 7 : k_.mode == 32 ? 0xFFFFFFFF : 15;
        m_.bg = k_.mode == 32 ? 0xFF000000 : 0;
        m_.first_line = m_.last_line = m_.text ? 4 : 0;
        m_.content.assign(size_t(k_.width) * k_.height, m_.text ? 0x0720u : 0u);
        m_.select_font(16);
        set_font(k_.font);
        compare();
    }

    void set_font(int32_t f) {
        note("font " + std::to_string(f));
        sub__font(f, 0, 0);
        m_.select_font(f);
    }

    void print(const std::string &s, bool nl) {
        zvs_print(zvs_new_txt_len(s.data(), int32_t(s.size())), nl);
        m_.print(s, nl);
    }

    void step() {
        ModelRandom &r = random_;
        const int32_t k = r.below(100);
        expected_error_ = 0;
        if (k < 30) {
            const std::string s = random_text(r, m_.columns());
            const bool nl = r.below(3) == 0;
            note("print \"" + printable(s) + "\"" + (nl ? "" : ";"));
            print(s, nl);
        } else if (k < 48) {
            // A statement of items, each fitted on the line first, perhaps closed by a line end.
            const int32_t items = r.between(1, 3);
            std::string what = "statement";
            for (int32_t i = 0; i < items; ++i) {
                const std::string s = random_text(r, m_.columns());
                what += " \"" + printable(s) + "\"";
                zvs *item = zvs_new_txt_len(s.data(), int32_t(s.size()));
                makefit(item);
                m_.makefit(s);
                zvs_print(item, 0);
                m_.print(s, false);
            }
            const bool closed = r.below(5) < 3;
            note(what + (closed ? "" : ";"));
            if (closed) print("", true);
        } else if (k < 55) {
            note("zone");
            tab();
            m_.tab();
        } else if (k < 68) {
            const bool column_item = r.below(2) == 0;
            const int32_t range = r.below(20);
            const int64_t n = range == 0   ? (r.below(2) ? 40000 : -40000)
                              : range == 1 ? 32767
                                           : r.between(-3, 2 * m_.columns() + 3);
            note(std::string(column_item ? "TAB(" : "SPC(") + std::to_string(n) + ")");
            const zvs *got = column_item ? func_tab(n) : func_spc(int32_t(n));
            const std::string want =
                column_item ? m_.column_item(n, expected_error_) : m_.space_item(n, expected_error_);
            const std::string item(reinterpret_cast<const char *>(got->chars), size_t(got->length));
            if (item != want)
                return fail("item \"" + printable(item) + "\", expected \"" + printable(want) + "\"");
            if (take_error() != expected_error_) return fail("item error");
            expected_error_ = 0;
            print(item, false);
        } else if (k < 78) {
            const int32_t passed = r.below(32);
            const int32_t row = r.between(-1, m_.rows() + 2), column = r.between(-1, m_.columns() + 2);
            const int32_t shown = r.between(-1, 2), first = r.between(-1, 32), last = r.between(-1, 32);
            note("locate " + std::to_string(row) + "," + std::to_string(column) + "," +
                 std::to_string(shown) + "," + std::to_string(first) + "," + std::to_string(last) +
                 " passed " + std::to_string(passed));
            zvg_sub_locate(row, column, shown, first, last, passed);
            expected_error_ = m_.locate(row, column, shown, first, last, passed);
        } else if (k < 84) {
            const bool given = r.below(4) != 0;
            const int32_t top = r.between(0, m_.rows() + 1), bottom = r.between(0, m_.rows() + 1);
            note("view print " + (given ? std::to_string(top) + " to " + std::to_string(bottom) : ""));
            zvg_sub_view_print(top, bottom, given);
            expected_error_ = m_.view_print(top, bottom, given);
        } else if (k < 90) {
            const uint32_t fg = random_colour(r, k_.mode, false), bg = random_colour(r, k_.mode, true);
            note("color " + std::to_string(fg) + ", " + std::to_string(bg));
            zvg_sub_color(fg, bg, 0, 3);
            m_.fg = fg;
            m_.bg = k_.mode == 0 ? bg & 7 : bg;
        } else if (k < 93) {
            const bool off = r.below(2) == 0;
            note(off ? "controls off" : "controls on");
            sub__controlchr(off ? 2 : 1);
            m_.controls = !off;
        } else if (k < 96) {
            note("newline");
            newline();
            m_.newline();
        } else if (k < 98) {
            static const int32_t text_fonts[] = {8, 9, 14, 15, 16, 17}, graphics_fonts[] = {8, 14, 16};
            set_font(m_.text ? text_fonts[r.below(6)] : graphics_fonts[r.below(3)]);
        } else {
            const int32_t mode = r.between(1, 3);
            note("print mode " + std::to_string(mode));
            sub__printmode(mode, 0, 0);
            if (m_.text && mode != 1)
                expected_error_ = 5;
            else
                m_.print_mode = mode == 1 ? 3 : mode == 2 ? 1 : 2;
        }
    }

    void fail(const std::string &what) {
        failed_ = true;
        std::string trail;
        for (const std::string &s : log_) trail += "\n  " + s;
        ADD_FAILURE() << k_.name << ": " << what << " after:" << trail;
    }

    void compare() {
        if (failed_) return;
        const img_struct *w = write_page;
        struct field {
            const char *name;
            int32_t got, want;
        } const fields[] = {
            {"error", take_error(), expected_error_},
            {"cursor_column", w->cursor_column, m_.column},
            {"cursor_row", w->cursor_row, m_.row},
            {"cursor_held", w->cursor_held, m_.held},
            {"print_top_row", w->print_top_row, m_.top},
            {"print_bottom_row", w->print_bottom_row, m_.bottom},
            {"cursor_visible", w->cursor_visible, m_.visible},
            {"cursor_first_line", w->cursor_first_line, m_.first_line},
            {"cursor_last_line", w->cursor_last_line, m_.last_line},
            {"print_mode", w->print_mode, m_.print_mode},
            {"POS", func_pos(0), m_.pos()},
            {"CSRLIN", func_csrlin(), m_.csrlin()},
        };
        for (const field &f : fields)
            if (f.got != f.want)
                return fail(std::string(f.name) + " " + std::to_string(f.got) + ", expected " +
                            std::to_string(f.want));
        const size_t n = m_.content.size();
        for (size_t i = 0; i < n; ++i) {
            uint32_t got;
            if (m_.text)
                got = uint32_t(w->pixels[i * 2]) | uint32_t(w->pixels[i * 2 + 1]) << 8;
            else if (m_.one_byte)
                got = w->pixels[i];
            else
                memcpy(&got, w->pixels + i * 4, 4);
            if (got != m_.content[i]) {
                char text[96];
                snprintf(text, sizeof text, "%s (%zu, %zu) holds %X, expected %X", m_.text ? "cell" : "pixel",
                         i % size_t(m_.width), i / size_t(m_.width), got, m_.content[i]);
                return fail(text);
            }
        }
    }
};

TEST_F(PrintModelTest, RandomOperationsFollowThePrintingRules) {
    const int32_t switch_before = width8050switch;
    uint64_t seed = 0x5EED0001;
    for (const ImageCase &k : kImageCases) {
        SCOPED_TRACE(k.name);
        ModelRun(k, seed++, mark).run(600);
    }
    sub__controlchr(1);
    width8050switch = switch_before;
}

} // namespace
