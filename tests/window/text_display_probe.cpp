// A program unit for the text display tests. Its routine builds the text screen that ZV_PROBE names
// (the scenes of text_display_scenes.h), reports "ready=1" and idles until the window is closed:
//   font      the width statement makes the screen of font ZV_FONT (8, 14, 9, 15 or 17), which then
//             shows every character and the last-row text, cursor hidden
//   pages     prints on pages 0 and 1 and shows page 1 while drawing on page 0; once ZV_GO_DIR/flip
//             exists, shows page 0 ("flipped=1") and only then reports "ready=1"
//   blink     blinking and steady text with the cursor shown on the X
//   no_blink  the same text with blinking switched off, the cursor held past a full row
#include "libzv/display/display_frames.h"
#include "libzv/program_end.h"
#include "libzv/runtime_flags.h"
#include "libzv/src/strings/zvs.h"
#include "libzv/startup.h"
#include "libzv/text/print.h"
#include "libzv/video/screen.h"
#include "tests/window/probe_support.h"
#include "tests/window/text_display_scenes.h"

#include <cstring>
#include <string>

namespace {

void print_text(const char *text, int32_t length, int32_t newline = 0) {
    zvs *s = zvs_new(length, 0);
    memcpy(s->chars, text, size_t(length));
    zvs_print(s, newline);
    zvs_free(s);
}

void print_runs(const text_run *runs, size_t count) {
    for (size_t i = 0; i < count; i++) {
        const text_run &t = runs[i];
        zvg_sub_color(uint32_t(t.foreground), uint32_t(t.background), 0, 3);
        zvg_sub_locate(t.row, t.column, 0, 0, 0, 3);
        print_text(t.text, int32_t(strlen(t.text)));
    }
}

template <size_t N> void print_runs(const text_run (&runs)[N]) {
    print_runs(runs, N);
}

const text_font_screen *font_screen(int font) {
    for (const text_font_screen &s : kTextFontScreens)
        if (s.font == font) return &s;
    return nullptr;
}

void show_font() {
    const char *wanted = getenv("ZV_FONT");
    const text_font_screen *screen = font_screen(wanted ? atoi(wanted) : 0);
    if (!screen) return;
    zvsub_width(0, screen->columns, screen->rows, 0, 0, 3);
    zvg_sub_locate(kCharsetRow, 1, 0, 0, 0, 7); // cursor hidden
    sub__controlchr(2);                         // control characters are glyphs too
    for (int c = 0; c < 256; c++) {
        zvg_sub_color(uint32_t(charset_foreground(c)), uint32_t(charset_background(c)), 0, 3);
        const char ch = char(c);
        print_text(&ch, 1);
    }
    sub__controlchr(1);
    zvg_sub_color(kLastRowForeground, kLastRowBackground, 0, 3);
    zvg_sub_locate(screen->rows, 3, 0, 0, 0, 3);
    print_text(kLastRowText, int32_t(strlen(kLastRowText)));
}

// SCREEN , , active, visual.
void set_pages(int32_t active, int32_t visual) {
    zvg_screen(0, 0, active, visual, 0, 4 | 8);
}

void show_pages() {
    print_runs(kPageZero);
    set_pages(1, 0);
    print_runs(kPageOne);
    set_pages(0, 1);
    print_runs(kPageZeroLater);
    wait_for_go("flip");
    set_pages(0, 0);
    probe_report("flipped", 1);
}

void show_blink(bool blinking) {
    print_runs(kBlinkRuns);
    if (blinking) {
        zvg_sub_locate(kBlinkCursorRow, kBlinkCursorColumn, 1, 6, 7, 31);
        return;
    }
    H3C0_blink_enable = 0;
    zvg_sub_color(7, 0, 0, 3);
    zvg_sub_locate(kHeldRow, 1, 0, 0, 0, 3);
    const std::string row(80, kHeldRowCharacter);
    print_text(row.data(), int32_t(row.size())); // fills the row: the line advance is held
    zvg_sub_locate(0, 0, 1, 0, 31, 4 | 8 | 16);  // shown, neither row nor column: held past the row
}

} // namespace

void set_dynamic_info() {}

void ZVMAIN(void *) {
    const std::string s = probe_scenario();
    if (s == "font") {
        show_font();
    } else if (s == "pages") {
        show_pages();
    } else if (s == "blink") {
        show_blink(true);
    } else if (s == "no_blink") {
        show_blink(false);
    }
    probe_report("ready", 1);
    wait_until_set(stop_program);
    end_program_now();
}
