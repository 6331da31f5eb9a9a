// What the end-to-end tests need to drive the built tool: starting it with arguments, reading its
// window back as text (8 x 16 cells matched against the built-in glyphs), and the report the tool
// should show for given pixels, written from the number-text rules.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// Starts the tool with these arguments (its output goes to the test's own streams); -1 on failure.
pid_t spawn_tool(const std::vector<std::string> &args);

// Waits for the child's end; its exit code, 128 + signal, or -1 when it is still running (then killed).
int wait_for_child(pid_t pid, int timeout_ms);

// Rows of text as one string, each marked at its start, for failure messages.
std::string join_rows(const std::vector<std::string> &rows);

// The window's picture as rows of 8 x 16 character cells, every cell kept (blanks too): by default the
// 800 x 600 screen's 37 rows of 100 characters. A cell whose pixels match no glyph reads as '?'.
std::vector<std::string> window_text(Display *dpy, Window w, int columns = 100, int rows = 37);

// The number text with its sign position (a space or a minus sign) for doubles, and for integers.
std::string number_text_of(double v);
std::string number_text_of(int64_t v);

// Red, green and blue sums over pixels and their count.
struct channel_sums {
    int64_t red = 0, green = 0, blue = 0, count = 0;
};
// Sums of an RGBA byte buffer (alpha ignored).
channel_sums sums_of_rgba(const std::vector<uint8_t> &rgba);

// The report's lines for this path, size and sums; the message lines for no path and a failed load.
std::vector<std::string> report_lines(const std::string &path, int32_t width, int32_t height,
                                      const channel_sums &s);
std::vector<std::string> no_path_lines();
std::vector<std::string> load_failed_lines(const std::string &path);
// Lines as the screen shows them: wrapped every columns characters, each row filled with blanks to the
// full width, so that a lost or added blank at a line's end shows.
std::vector<std::string> screen_rows(const std::vector<std::string> &lines, int columns = 100);
