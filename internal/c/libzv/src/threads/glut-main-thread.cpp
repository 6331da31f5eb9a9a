// Window creation and the window thread's start. Every freeglut call made here runs on the main thread.
#include "libzv/src/threads/glut-main-thread.h"

#include "libzv/display/gl_presentation.h"
#include "libzv/display/window_state.h"
#include "libzv/display_loop.h"
#include "libzv/keyboard/custom_events.h"
#include "libzv/keyboard/glut_keys.h"
#include "libzv/keyboard/layer_keys.h"
#include "libzv/platform/platform.h"
#include "libzv/program_end.h"
#include "libzv/src/errors/error_handle.h"
#include "libzv/src/threads/glut_message.h"
#include "libzv/src/threads/threads.h"

// GLEW must come before any other GL header.
#include <GL/glew.h>

#include <GL/freeglut.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

libzv_thread *display_loop_thread; // never joined: the process ends around it
int32_t framebufferobjects_supported = 0;

namespace {

completion window_ready; // finished by the program thread to ask for a deferred window
std::atomic<completion *> window_starter{nullptr}; // the program thread's wait for a deferred window
const char *program_name = "avgcolor";

void ignore_glut_warning(const char *, va_list) {}

// freeglut calls this for errors it cannot go on from (no display, for example): say so and end.
[[noreturn]] void end_on_glut_error(const char *fmt, va_list ap) {
    fprintf(stderr, "freeglut (%s): ", program_name);
    vfprintf(stderr, fmt, ap);
    fputc('\n', stderr);
    libzv_end_process(1);
}

// The platform layer's reports, handed to the runtime's window-layer hooks.
void files_dropped(platform_drop *drop) {
    zorvik_custom_event(4, 0, 0, 0, 0, 0, 0, 0, 0, drop, nullptr);
}

// The hook speaks in the messages of the window system it was made for: key down and up with the scan
// code in bits 16 to 24 of the second parameter, focus gained and lost.
void layer_event(int stage, int kind, uint32_t key) {
    constexpr int32_t message_set_focus = 0x0007, message_kill_focus = 0x0008;
    constexpr int32_t message_key_down = 0x0100, message_key_up = 0x0101;
    int32_t message = 0;
    int64_t detail = 0;
    switch (kind) {
    case platform_event_key_press:
        message = message_key_down;
        detail = int64_t(key & 0x1FF) << 16;
        break;
    case platform_event_key_release:
        message = message_key_up;
        detail = int64_t(key & 0x1FF) << 16;
        break;
    case platform_event_focus_in:
        message = message_set_focus;
        break;
    case platform_event_focus_out:
        message = message_kill_focus;
        break;
    default:
        break;
    }
    int32_t stage_number = stage;
    zorvik_os_event_windows(reinterpret_cast<void *>(uintptr_t(window_handle.load())), message, 0, detail,
                            &stage_number);
}

void create_window(int argc, char **argv) {
    glutInitWarningFunc(ignore_glut_warning);
    glutInitErrorFunc(end_on_glut_error);
    // freeglut takes X options such as -display or -geometry out of the argument list; the arguments
    // here are the program's (an image path), so it sees only the program's name.
    if (argc > 0 && argv[0] && argv[0][0]) {
        const char *slash = strrchr(argv[0], '/');
        program_name = slash ? slash + 1 : argv[0];
    }
    int glut_argc = 1;
    char *glut_argv[] = {argc > 0 ? argv[0] : const_cast<char *>("avgcolor"), nullptr};
    glutInit(&glut_argc, glut_argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_MULTISAMPLE);
    glutInitWindowSize(640, 400);
    if (!glutGet(GLUT_DISPLAY_MODE_POSSIBLE)) {
        fprintf(stderr, "%s: the display cannot give a double-buffered RGBA window with a depth buffer\n",
                program_name);
        libzv_end_process(1);
    }
    // A title the program set before the window existed (the program thread waits meanwhile).
    glutCreateWindow(window_title ? window_title : "Untitled");
    // freeglut keeps its native window to itself; the layer finds it through the current GL context.
    uint64_t native_window = platform_current_gl_window();
    Zorvik_Window_Handle(native_window);
    platform_window_set_resizable(Zorvik_Resizable() != 0);
    platform_window_set_drop_handler(files_dropped);
    platform_window_set_expose_handler(presentation_window_exposed);
    platform_window_set_key_handler(layer_key_event);
    platform_window_set_event_hook(layer_event);
    platform_window_adopt(native_window);

    GLenum glew = glewInit();
    if (glew != GLEW_OK) gui_alert("%s", reinterpret_cast<const char *>(glewGetErrorString(glew)));
    if (glew == GLEW_OK && glewIsSupported("GL_EXT_framebuffer_object")) framebufferobjects_supported = 1;

    glutDisplayFunc(GLUT_DISPLAY_REQUEST);
    glutIdleFunc(GLUT_IDLEFUNC);
    glutReshapeFunc(GLUT_RESHAPE_FUNC);
    // Where the platform layer reads every key itself, freeglut's reports of them would come a second
    // time, out of order with the layer's and with auto-repeat as releases.
    if (!platform_window_delivers_keys()) {
        glutKeyboardFunc(GLUT_KEYBOARD_FUNC);
        glutKeyboardUpFunc(GLUT_KEYBOARDUP_FUNC);
        glutSpecialFunc(GLUT_SPECIAL_FUNC);
        glutSpecialUpFunc(GLUT_SPECIALUP_FUNC);
    }
    // Mouse callbacks are registered here once mouse intake exists.
}

} // namespace

void libzv_glut_presetup(int argc, char **argv) {
    if (screen_hide.load()) {
        completion_init(&window_ready);
        return;
    }
    create_window(argc, argv);
    libzv_mark_glut_up();
}

void libzv_start_main_thread(int argc, char **argv) {
    display_loop_thread = libzv_thread_new();
    libzv_thread_start(display_loop_thread, MAIN_LOOP, nullptr);
    if (!libzv_is_glut_up()) {
        completion_wait(&window_ready);
        create_window(argc, argv);
        libzv_mark_glut_up();
        if (completion *starter = window_starter.load()) completion_finish(starter);
    }
    glutMainLoop();
    // freeglut ends the process itself when its window closes; its loop returning is not expected.
    libzv_end_process(0);
}

void libzv_start_glut_thread() {
    if (libzv_is_glut_up()) return;
    completion started;
    completion_init(&started);
    window_starter.store(&started);
    completion_finish(&window_ready);
    completion_wait(&started);
    completion_clear(&started);
}
