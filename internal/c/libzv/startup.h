// The runtime's start-up steps and the tables they fill. `main` runs the steps in order; a test can run
// the table steps without a window.
#pragma once

#include <cstdint>
#include <string>

struct list;

// Handle tables. Only hardware_img_handles is shared between threads.
extern list *special_handles, *stream_handles, *connection_handles;
extern list *hardware_img_handles, *hardware_graphics_command_handles;

// Key traps: function keys 1 to 12 and the four arrows, each with an optional second code.
struct onkey_struct {
    uint32_t keycode;
    uint32_t keycode_alternate;
};
extern onkey_struct onkey[32];

// An input device and its event buffer of fixed-size records.
struct device_struct {
    int32_t used, connected, type;
    char *description;
    char name[256];
    int32_t lastbutton, lastaxis, lastwheel;
    int32_t event_size; // bytes per event record
    uint8_t *events;
    int32_t max_events, queued_events;
};
extern device_struct devices[1001]; // index 0 is never used
extern int32_t device_last;

// Start-up settings that a program unit may change in set_dynamic_info (all 0 for this tool).
extern int32_t screen_hide_startup;

// Work a program unit asks start-up to begin early, set in set_dynamic_info: called once the command
// line is known and the current directory settled, before the window starts (the tool starts decoding
// the image its command line names). Null for none.
extern void (*program_early_start)();

// The program unit's own start-up settings, called once before the tables are filled.
void set_dynamic_info();

void startup_create_handle_lists();
void startup_set_key_traps();
void startup_register_devices();
// Sizes and allocates a device's event buffer and marks it connected and in use.
void setupDevice(device_struct *d);

// The palettes, the glyph sets and the initial 80 x 25 text screen (the font tables and the image table
// must exist).
void startup_create_screen();

// Remembers the current directory once; later calls keep the first value.
void FS_SaveStartDirectory();
// The directory the process was started in ("" before FS_SaveStartDirectory).
const std::string &start_directory();
// The folder part of an executable's path: cut at the last '/' or '\' (which goes), or just after the
// last ':' (which stays); a path without any of them is used whole.
std::string executable_folder(const std::string &path);
// Changes to the executable's folder; a failure leaves the current directory as it is.
void startup_change_to_executable_folder();
