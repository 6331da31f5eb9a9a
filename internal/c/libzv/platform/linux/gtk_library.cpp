// Loading GTK 3 at run time and resolving the few functions the message box calls.
#include "gtk_library.h"

#include <dlfcn.h>

namespace {

template <typename F> bool resolve(void *library, const char *name, F *out) {
    *out = reinterpret_cast<F>(dlsym(library, name));
    return *out != nullptr;
}

const gtk_library *load() {
    void *library = dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    // Never unloaded: its threads and handlers live as long as the process.
    static gtk_library gtk;
    const bool all =
        resolve(library, "gtk_disable_setlocale", &gtk.disable_setlocale) &&
        resolve(library, "gtk_init_check", &gtk.init_check) && resolve(library, "gtk_main", &gtk.main) &&
        resolve(library, "gtk_message_dialog_new", &gtk.message_dialog_new) &&
        resolve(library, "gtk_dialog_add_button", &gtk.dialog_add_button) &&
        resolve(library, "gtk_dialog_set_default_response", &gtk.dialog_set_default_response) &&
        resolve(library, "gtk_dialog_response", &gtk.dialog_response) &&
        resolve(library, "gtk_window_set_title", &gtk.window_set_title) &&
        resolve(library, "gtk_window_set_position", &gtk.window_set_position) &&
        resolve(library, "gtk_window_set_keep_above", &gtk.window_set_keep_above) &&
        resolve(library, "gtk_window_present", &gtk.window_present) &&
        resolve(library, "gtk_widget_destroy", &gtk.widget_destroy) &&
        resolve(library, "g_signal_connect_data", &gtk.signal_connect_data) &&
        resolve(library, "g_signal_stop_emission_by_name", &gtk.signal_stop_emission_by_name) &&
        resolve(library, "g_idle_add", &gtk.idle_add) &&
        resolve(library, "g_utf8_make_valid", &gtk.utf8_make_valid) &&
        resolve(library, "g_free", &gtk.free) && resolve(library, "g_set_prgname", &gtk.set_prgname);
    return all ? &gtk : nullptr;
}

} // namespace

const gtk_library *gtk_library_load() {
    static const gtk_library *loaded = load();
    return loaded;
}
