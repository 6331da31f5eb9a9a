// GTK 3, loaded when the first message box needs it: linking it would make every start-up pay for
// resolving a large library that most runs never use. Only the box thread calls these.
#pragma once

#include <gtk/gtk.h>

// The functions the message box uses, resolved from the loaded library (and the GLib and GObject
// libraries it depends on).
struct gtk_library {
    decltype(&gtk_disable_setlocale) disable_setlocale;
    decltype(&gtk_init_check) init_check;
    decltype(&gtk_main) main;
    decltype(&gtk_message_dialog_new) message_dialog_new;
    decltype(&gtk_dialog_add_button) dialog_add_button;
    decltype(&gtk_dialog_set_default_response) dialog_set_default_response;
    decltype(&gtk_dialog_response) dialog_response;
    decltype(&gtk_window_set_title) window_set_title;
    decltype(&gtk_window_set_position) window_set_position;
    decltype(&gtk_window_set_keep_above) window_set_keep_above;
    decltype(&gtk_window_present) window_present;
    decltype(&gtk_widget_destroy) widget_destroy;
    decltype(&g_signal_connect_data) signal_connect_data;
    decltype(&g_signal_stop_emission_by_name) signal_stop_emission_by_name;
    decltype(&g_idle_add) idle_add;
    decltype(&g_utf8_make_valid) utf8_make_valid;
    decltype(&g_free) free;
    decltype(&g_set_prgname) set_prgname;
};

// Loads libgtk-3.so.0 and resolves every function above; null when the library or one of them is
// missing. Loaded once; later calls give the same answer.
const gtk_library *gtk_library_load();
