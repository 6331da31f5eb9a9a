// The tool's program unit: ZVMAIN, the colour-average report, as numbered statements over the runtime.
// Each statement ends with the statement-boundary protocol, so an error box names the statement's line
// and a close request is seen within one statement, also inside the pixel loop.
#include "../libzv/keyboard/key_wait.h"
#include "../libzv/program_end.h"
#include "../libzv/runtime_flags.h"
#include "../libzv/src/logging/logging.h"
#include "../libzv/startup.h"
#include "../libzv/text/print.h"
#include "../libzv/video/images.h"
#include "../libzv/video/pixels.h"
#include "../libzv/video/screen.h"
#include "../parts/video/image/early_decode.h"
#include "../parts/video/image/image.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/src/errors/statement_events.h"
#include "libzv/src/process/command_line.h"
#include "libzv/src/process/fpu_control.h"
#include "libzv/src/storage/mem_lock.h"
#include "libzv/src/storage/mem_static.h"
#include "libzv/src/strings/zvs.h"
#include "libzv/src/strings/zvs_str.h"
#include "report_loop.h"
#include "report_pixels.h"
#include "report_variables.h"
#include "statement_protocol.h"

#include <cstdint>
#include <cstring>
#include <string>

// The main routine's scope lock, made on its first entry.
static mem_lock *sf_mem_lock = nullptr;

namespace {

// The name lines 27 to 42 will load: the whole command line, without one pair of surrounding double
// quotes; nothing for a line of spaces. Decoding it starts while the window does; the load at line 42
// takes the pixels only if it asks for this very file, unchanged, and otherwise decodes as usual.
void start_decoding_the_named_image() {
    const zvs *line = func_command_str;
    if (!line) return;
    std::string name(reinterpret_cast<const char *>(line->chars), size_t(line->length));
    if (name.find_first_not_of(' ') == std::string::npos) return;
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    early_decode_start(name);
}

} // namespace

void set_dynamic_info() {
    program_early_start = start_decoding_the_named_image;
}

namespace {

// A text of the program as a temporary, read-only string.
template <size_t N> zvs *literal(const char (&text)[N]) {
    // N counts the terminating null of the array, so N - 1 is the text's length: "Pixels: " has N
    // = 9 and gives a string of 8 characters.
    return zvs_new_txt_len(text, int32_t(N - 1));
}

// One piece of a PRINT statement: its text set into the statement's string, moved to the next line when
// it does not fit, printed. Each step only while no error is pending.
void print_piece(zvs *piece, zvs *text) {
    // One piece string serves all the parts of a PRINT statement in turn, and makefit sees each
    // part by itself, so a line can break between parts. An error raised by an earlier part makes
    // this return at once, which leaves the rest of the statement unprinted.
    if (error_pending()) return;
    zvs_set(piece, text);
    if (error_pending()) return;
    makefit(piece);
    if (error_pending()) return;
    // The 0 keeps the cursor on the line for the next part; print_end passes 1 to finish the line.
    zvs_print(piece, 0);
}

// A number piece: the number's text (with its sign position) and one space.
template <typename T> void print_number(zvs *piece, T value) {
    // Tested here as well as in print_piece, because the argument strings below are built before
    // print_piece can look at the error. For 640 the text is a space for the sign, the digits and
    // the added space, so "Dimensions: " followed by 640 shows two spaces before the number.
    if (error_pending()) return;
    print_piece(piece, zvs_add(zvs_str(value), literal(" ")));
}

// The end of a PRINT statement: the new line, then the statement's string released.
void print_end(zvs *piece) {
    // The release stands outside the condition, so the statement's string is freed even when an
    // error has stopped the printing.
    if (!error_pending()) zvs_print(nothingstring, 1);
    zvs_free(piece);
}

} // namespace

// A statement that made temporary strings releases them first.
#define STATEMENT_END_TEMPS(line, again)                                                                     \
    do {                                                                                                     \
        zvs_cleanup_temps(tmp_mark, 0);                                                                      \
        STATEMENT_CHECK(line, again);                                                                        \
    } while (0)

// Runs the statements in line order. Every label carries the program's line number, and a check
// that finds r set jumps back to its own label, so whatever stands between a label and its check
// must be fit to run again. The only ways off the straight path are the branches for a missing
// file name and a failed load, each with its own message and end.
void ZVMAIN(void *) {
    // Comes before any arithmetic: channel_average counts on this control word for its 64-bit
    // significand.
    fpu_set_program_control_word();
    division_by_zero_install();
    // Taken before any statement has made a temporary string; every cleanup below is given this
    // same mark.
    const uint32_t tmp_mark = zvs_tmp_list_nexti;
    // The lock is static, so a later entry finds it and skips this. new_mem_lock hands its result
    // over in mem_lock_tmp, which is therefore read straight after the call.
    if (!sf_mem_lock) {
        new_mem_lock();
        sf_mem_lock = mem_lock_tmp;
        sf_mem_lock->kind = 3;
    }
    report_variables_create();
    chain_input();
    LIBZV_LOG(LOGLEVEL_INFO, LOGSCOPE_LIBZV, "Zorvik code starting.");

    // Declarations: nothing to do but the check.
L1:
    STATEMENT_CHECK(1, L1);
L3:
    STATEMENT_CHECK(3, L3);
L4:
    STATEMENT_CHECK(4, L4);
L5:
    STATEMENT_CHECK(5, L5);
L7:
    STATEMENT_CHECK(7, L7);
L8:
    STATEMENT_CHECK(8, L8);
L9:
    STATEMENT_CHECK(9, L9);
L10:
    STATEMENT_CHECK(10, L10);
L12:
    STATEMENT_CHECK(12, L12);
L13:
    STATEMENT_CHECK(13, L13);
L14:
    STATEMENT_CHECK(14, L14);
L15:
    STATEMENT_CHECK(15, L15);
L16:
    STATEMENT_CHECK(16, L16);
L18:
    STATEMENT_CHECK(18, L18);
L19:
    STATEMENT_CHECK(19, L19);
L20:
    STATEMENT_CHECK(20, L20);
L21:
    STATEMENT_CHECK(21, L21);

L23:
    *__LONG_SCR = func__newimage(800, 600, 32, 1);
    STATEMENT_CHECK(23, L23);
L24:
    zvg_screen(*__LONG_SCR, 0, 0, 0, 0, 1);
    STATEMENT_CHECK(24, L24);
L25:
    sub_clsDest(0, 0, 0, 0);
    STATEMENT_CHECK(25, L25);
L27:
    zvs_set(__STRING_FILENAME, func_command(0, 0));
    STATEMENT_END_TEMPS(27, L27);

L29:
    // The condition's value passes through zvs_cleanup_temps, so the trimmed string is released
    // before the branch is taken. Three spaces trim to length 0 and give -1, the program's true. A
    // pending error also enters the branch, to reach the check that carries this line's number; a
    // false condition without an error goes on to L38 with no check.
    if (zvs_cleanup_temps(tmp_mark, zvs__trim(__STRING_FILENAME)->length == 0 ? -1 : 0) || error_pending()) {
        STATEMENT_CHECK(29, L29);
    L30 : {
        // The string lives in its own block, which is closed before the check: a jump back to L30
        // starts with a new string, and the next statement can use the same name.
        zvs *piece = zvs_new(0, 0);
        print_piece(piece, literal("Drag and drop an image file onto this EXE."));
        print_end(piece);
    }
        STATEMENT_END_TEMPS(30, L30);
    L31 : {
        zvs *piece = zvs_new(0, 0);
        // With no piece printed before it, print_end gives an empty line. No temporary string is
        // made, so the plain check is enough.
        print_end(piece);
    }
        STATEMENT_CHECK(31, L31);
    L32 : {
        zvs *piece = zvs_new(0, 0);
        print_piece(piece, literal("Press any key to quit."));
        print_end(piece);
    }
        STATEMENT_END_TEMPS(32, L32);
    L33:
        sub_sleep(0, 0);
        STATEMENT_CHECK(33, L33);
        // The branch relies on this call not returning; otherwise control would run on into L38
        // with an empty name.
        end_program_now();
    }

L38:
    // The single & compares both ends whatever the first result is. Character 34 is the double
    // quote, and both ends must have it: a name with a quote at one end only stays as it is and is
    // looked up with that quote.
    if (zvs_cleanup_temps(tmp_mark, zvs_equal(zvs_left(__STRING_FILENAME, 1), func_chr(34)) &
                                        zvs_equal(zvs_right(__STRING_FILENAME, 1), func_chr(34))) ||
        error_pending()) {
        STATEMENT_CHECK(38, L38);
    L39:
        // Positions count from 1, so the copy starts at 2 and leaves out two characters: a quoted
        // a.png is 7 characters long, and 5 characters from position 2 give a.png.
        zvs_set(__STRING_FILENAME, func_mid(__STRING_FILENAME, 2, __STRING_FILENAME->length - 2, 1));
        STATEMENT_END_TEMPS(39, L39);
    }

// The 32 asks for a 32-bit image, whose 4 bytes per pixel are what report_fast_row_possible
// requires for the quick path through the pixels.
L42:
    *__LONG_IMG = func__loadimage(__STRING_FILENAME, 32, nullptr, 1);
    STATEMENT_CHECK(42, L42);

L44:
    // Both -1 and 0 count as a failed load. The two comparisons yield -1 or 0, so their bitwise OR
    // is -1 when either holds.
    if (zvs_cleanup_temps(tmp_mark, (*__LONG_IMG == -1 ? -1 : 0) | (*__LONG_IMG == 0 ? -1 : 0)) ||
        error_pending()) {
        STATEMENT_CHECK(44, L44);
    L45 : {
        zvs *piece = zvs_new(0, 0);
        print_piece(piece, literal("Could not load image:"));
        print_end(piece);
    }
        STATEMENT_END_TEMPS(45, L45);
    L46 : {
        zvs *piece = zvs_new(0, 0);
        print_piece(piece, __STRING_FILENAME);
        print_end(piece);
    }
        STATEMENT_END_TEMPS(46, L46);
    L47 : {
        zvs *piece = zvs_new(0, 0);
        print_end(piece);
    }
        STATEMENT_CHECK(47, L47);
    L48 : {
        zvs *piece = zvs_new(0, 0);
        print_piece(piece, literal("Press any key to quit."));
        print_end(piece);
    }
        STATEMENT_END_TEMPS(48, L48);
    L49:
        sub_sleep(0, 0);
        STATEMENT_CHECK(49, L49);
        end_program_now();
    }

L53:
    *__LONG_W = func__width(*__LONG_IMG, 1);
    STATEMENT_CHECK(53, L53);
L54:
    *__LONG_H = func__height(*__LONG_IMG, 1);
    STATEMENT_CHECK(54, L54);
// The sums need 64 bits: a white image of 6000 x 6000 adds up to 36,000,000 * 255 = 9,180,000,000
// per channel, more than 32 bits hold.
L56:
    *__INTEGER64_SUMR = 0;
    STATEMENT_CHECK(56, L56);
L57:
    *__INTEGER64_SUMG = 0;
    STATEMENT_CHECK(57, L57);
L58:
    *__INTEGER64_SUMB = 0;
    STATEMENT_CHECK(58, L58);
L59:
    *__INTEGER64_PIXELCOUNT = 0;
    STATEMENT_CHECK(59, L59);
L61:
    // The pixel loop is given no handle and reads whatever image is the source, so this has to
    // come before it.
    sub__source(*__LONG_IMG);
    STATEMENT_CHECK(61, L61);

    report_pixel_loop();

L73:
    sub__source(0);
    STATEMENT_CHECK(73, L73);
// The divisor is the number of pixels the loop counted. Alpha plays no part, so a fully
// transparent red pixel still averages 255 for red.
L75:
    *__DOUBLE_AVGR = channel_average(*__INTEGER64_SUMR, *__INTEGER64_PIXELCOUNT);
    STATEMENT_CHECK(75, L75);
L76:
    *__DOUBLE_AVGG = channel_average(*__INTEGER64_SUMG, *__INTEGER64_PIXELCOUNT);
    STATEMENT_CHECK(76, L76);
L77:
    *__DOUBLE_AVGB = channel_average(*__INTEGER64_SUMB, *__INTEGER64_PIXELCOUNT);
    STATEMENT_CHECK(77, L77);
// Scales 0-255 to 0-1: an average of 128 becomes 128 / 255, shown as .5019607843137255.
L80:
    *__DOUBLE_DECR = *__DOUBLE_AVGR / 255.0;
    STATEMENT_CHECK(80, L80);
L81:
    *__DOUBLE_DECG = *__DOUBLE_AVGG / 255.0;
    STATEMENT_CHECK(81, L81);
L82:
    *__DOUBLE_DECB = *__DOUBLE_AVGB / 255.0;
    STATEMENT_CHECK(82, L82);
// The plain mean of the three channels, without weights: 128, 64 and 32 give 224 / 3, shown as
// 74.66666666666667.
L84:
    *__DOUBLE_AVGINTENSITY255 = (*__DOUBLE_AVGR + *__DOUBLE_AVGG + *__DOUBLE_AVGB) / 3.0;
    STATEMENT_CHECK(84, L84);
L85:
    *__DOUBLE_AVGINTENSITY = (*__DOUBLE_DECR + *__DOUBLE_DECG + *__DOUBLE_DECB) / 3.0;
    STATEMENT_CHECK(85, L85);
L87:
    sub_clsDest(0, 0, 0, 0);
    STATEMENT_CHECK(87, L87);

    // The report, one PRINT statement per line.
#define PRINT_LINE(line, ...)                                                                                \
    L##line : {                                                                                              \
        zvs *piece = zvs_new(0, 0);                                                                          \
        __VA_ARGS__;                                                                                         \
        print_end(piece);                                                                                    \
    }                                                                                                        \
    STATEMENT_END_TEMPS(line, L##line)
    // An empty line: the new line alone, no temporary strings to release.
#define EMPTY_LINE(line)                                                                                     \
    L##line : {                                                                                              \
        zvs *piece = zvs_new(0, 0);                                                                          \
        print_end(piece);                                                                                    \
    }                                                                                                        \
    STATEMENT_CHECK(line, L##line)

    // The macro's line number makes both the label and the number passed to the check, so a
    // repeated statement prints its whole line again.
    PRINT_LINE(88, print_piece(piece, literal("Image file:")));
    PRINT_LINE(89, print_piece(piece, __STRING_FILENAME));
    EMPTY_LINE(90);
    // For 640 x 480 the parts join to "Dimensions:  640  x  480 ", with the doubled spaces coming
    // from the numbers' sign positions.
    PRINT_LINE(91, print_piece(piece, literal("Dimensions: ")); print_number(piece, *__LONG_W);
               print_piece(piece, literal(" x ")); print_number(piece, *__LONG_H));
    PRINT_LINE(92, print_piece(piece, literal("Pixels: ")); print_number(piece, *__INTEGER64_PIXELCOUNT));
    EMPTY_LINE(93);
    PRINT_LINE(95, print_piece(piece, literal("Average RGB (0-255):")));
    PRINT_LINE(96, print_piece(piece, literal("R = ")); print_number(piece, *__DOUBLE_AVGR));
    PRINT_LINE(97, print_piece(piece, literal("G = ")); print_number(piece, *__DOUBLE_AVGG));
    PRINT_LINE(98, print_piece(piece, literal("B = ")); print_number(piece, *__DOUBLE_AVGB));
    PRINT_LINE(99, print_piece(piece, literal("Intensity = "));
               print_number(piece, *__DOUBLE_AVGINTENSITY255));
    EMPTY_LINE(100);
    PRINT_LINE(102, print_piece(piece, literal("Average RGB (0-1):")));
    PRINT_LINE(103, print_piece(piece, literal("R = ")); print_number(piece, *__DOUBLE_DECR));
    PRINT_LINE(104, print_piece(piece, literal("G = ")); print_number(piece, *__DOUBLE_DECG));
    PRINT_LINE(105, print_piece(piece, literal("B = ")); print_number(piece, *__DOUBLE_DECB));
    PRINT_LINE(106, print_piece(piece, literal("Intensity = ")); print_number(piece, *__DOUBLE_AVGINTENSITY));
    EMPTY_LINE(107);
    PRINT_LINE(109, print_piece(piece, literal("Vector form:")));
    // Each number brings its own spaces, so the commas and the closing bracket have a space before
    // them: "< .5019607843137255 ,  .2509803921568627 ,  .1254901960784314 >" for channels 128, 64
    // and 32.
    PRINT_LINE(110, print_piece(piece, literal("<")); print_number(piece, *__DOUBLE_DECR);
               print_piece(piece, literal(", ")); print_number(piece, *__DOUBLE_DECG);
               print_piece(piece, literal(", ")); print_number(piece, *__DOUBLE_DECB);
               print_piece(piece, literal(">")));
    EMPTY_LINE(111);
    PRINT_LINE(113, print_piece(piece, literal("Average intensity:")));
    PRINT_LINE(114, print_number(piece, *__DOUBLE_AVGINTENSITY));
    EMPTY_LINE(115);
    PRINT_LINE(117, print_piece(piece, literal("Press any key to quit.")));
#undef PRINT_LINE
#undef EMPTY_LINE

L119:
    sub__freeimage(*__LONG_IMG, 1);
    STATEMENT_CHECK(119, L119);
L121:
    // Holds the finished report on the screen until a key is pressed; the program then ends.
    sub_sleep(0, 0);
    STATEMENT_CHECK(121, L121);
    end_program_now();
}
