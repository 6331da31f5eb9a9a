// Start-up tables: handle lists, key traps, input devices, the start directory, the initial screen.
#include "startup.h"

#include "libzv/src/threads/list.h"
#include "libzv/text/fonts.h"
#include "libzv/video/palettes.h"
#include "libzv/video/screen.h"
#include "platform/platform.h"

#include <cstdlib>
#include <cstring>

list *special_handles, *stream_handles, *connection_handles;
list *hardware_img_handles, *hardware_graphics_command_handles;
onkey_struct onkey[32];
device_struct devices[1001];
int32_t device_last = 0;
int32_t screen_hide_startup = 0;
void (*program_early_start)() = nullptr;

namespace {
std::string *start_dir = nullptr; // written once on the main thread at start-up
} // namespace

void startup_create_handle_lists() {
    special_handles = list_new(16);
    stream_handles = list_new(40);
    connection_handles = list_new(40);
    hardware_img_handles = list_new_threadsafe(80);
    hardware_graphics_command_handles = list_new(112);
}

void startup_set_key_traps() {
    for (int i = 1; i <= 10; i++) onkey[i].keycode = 0x3B00 + 0x100 * uint32_t(i - 1); // F1 to F10
    onkey[11] = {0x4800, 100264};                                                      // up
    onkey[12] = {0x4B00, 100260};                                                      // left
    onkey[13] = {0x4D00, 100262};                                                      // right
    onkey[14] = {0x5000, 100258};                                                      // down
    // These two codes do not continue the run of the first ten, which ends at 0x4400 in slot 10.
    // The slot is the key number plus 19.
    onkey[30].keycode = 0x8500;                                                        // F11
    onkey[31].keycode = 0x8600;                                                        // F12
}

void setupDevice(device_struct *d) {
    // One byte per button, four per axis and wheel, and an 8-byte event number, rounded up to 8.
    int32_t size = d->lastbutton + 4 * d->lastaxis + 4 * d->lastwheel + 8;
    // The mouse needs 3 + 8 + 12 + 8 = 31 bytes, rounded up to 32; the keyboard's 512 + 8 = 520 is
    // already a multiple of 8.
    d->event_size = (size + 7) / 8 * 8;
    d->events = static_cast<uint8_t *>(calloc(2, size_t(d->event_size)));
    d->max_events = 2;
    // Both zeroed records count as queued from the start, so the buffer begins full.
    d->queued_events = 2;
    d->connected = 1;
    d->used = 1;
}

void startup_register_devices() {
    device_struct &keyboard = devices[1];
    keyboard.type = 2;
    keyboard.description = strdup("[KEYBOARD][BUTTON]");
    keyboard.lastbutton = 512;
    strcpy(keyboard.name, "Keyboard");
    setupDevice(&keyboard);

    device_struct &mouse = devices[2];
    mouse.type = 3;
    mouse.description = strdup("[MOUSE][BUTTON][AXIS][WHEEL]");
    mouse.lastbutton = 3;
    mouse.lastaxis = 2;
    mouse.lastwheel = 3;
    strcpy(mouse.name, "Mouse");
    setupDevice(&mouse);

    device_last = 2;
}

void FS_SaveStartDirectory() {
    if (!start_dir) start_dir = new std::string(platform_current_directory());
}

const std::string &start_directory() {
    // Static, so that the returned reference outlives the call.
    static const std::string none;
    return start_dir ? *start_dir : none;
}

std::string executable_folder(const std::string &path) {
    size_t at = path.find_last_of("\\/:");
    if (at == std::string::npos) return path;
    // Without this case /tool would be cut to an empty string, because its only slash is at index
    // 0.
    if (at == 0 && path[0] == '/') return "/"; // an executable in the root folder
    return path.substr(0, path[at] == ':' ? at + 1 : at);
}

void startup_change_to_executable_folder() {
    std::string folder = executable_folder(platform_executable_path());
    platform_change_directory(folder.c_str());
}

void startup_create_screen() {
    screen_init();
    palettes_init();
    // printchr reads its glyphs from the arrays filled here, so this must come before text is
    // drawn on a graphics image.
    charsets_init();
    zvg_screen(0, 0, 0, 0, 0, 1);
    width8050switch = 1;
}
