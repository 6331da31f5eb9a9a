// The early decode: one thread, one result, handed to the program thread through a join. The result is
// used only for the file it came from, unchanged since, so a load sees the pixels and the log lines it
// would have produced itself; anything else drops it and loads as usual.
#include "early_decode.h"

#include "libzv/platform/platform.h"
#include "libzv/src/logging/logging.h"
#include "libzv/src/threads/threads.h"

#include <atomic>
#include <cstdlib>
#include <vector>

namespace {

struct early_work {
    std::string path;
    file_identity before, after;
    bool identified = false; // the file could be identified before and after, and had not changed
    decoded_image result;
    std::vector<captured_log_entry> log;
    libzv_thread *thread = nullptr;
    completion done; // finished by the decoding thread at its end
};

// The pointer: written by the starting thread and by the claiming load. The record it points to: filled
// by the starting thread, then by the decoding thread alone until the claiming load joins it.
early_work *work = nullptr;
// Set by the starting thread, cleared by the one load that claims the work.
std::atomic<bool> pending{false};

void decode(void *arg) {
    early_work &w = *static_cast<early_work *>(arg);
    bool known = platform_file_identity(w.path.c_str(), &w.before);
    libzv_log_capture_begin(&w.log);
    w.result = image_decode_from_file(w.path.c_str(), 0);
    libzv_log_capture_end();
    if (w.result.pixels) image_convert_channels(w.result.pixels, w.result.width, w.result.height);
    w.identified = known && platform_file_identity(w.path.c_str(), &w.after) && w.after == w.before;
    completion_finish(&w.done);
}

// The finished work, claimed by this caller alone; null when none is pending.
early_work *claim() {
    if (!pending.exchange(false, std::memory_order_acq_rel)) return nullptr;
    early_work *w = work;
    work = nullptr;
    libzv_thread_join(w->thread);
    libzv_thread_free(w->thread);
    completion_clear(&w->done);
    return w;
}

bool same_load(const early_work &w, const std::string &path) {
    if (!w.result.pixels || !w.identified || w.path != path) return false;
    // An error entry's stack trace is the decoding thread's: such a load is done again where it belongs.
    for (const captured_log_entry &e : w.log)
        if (e.entry.level == LOGLEVEL_ERROR) return false;
    file_identity now;
    return platform_file_identity(path.c_str(), &now) && now == w.before;
}

} // namespace

void early_decode_start(const std::string &path) {
    if (pending.load(std::memory_order_acquire)) return;
    work = new early_work;
    work->path = path;
    work->thread = libzv_thread_new();
    completion_init(&work->done);
    pending.store(true, std::memory_order_release);
    libzv_thread_start(work->thread, decode, work);
}

bool early_decode_take(const std::string &path, decoded_image *out) {
    early_work *w = claim();
    if (!w) return false;
    bool same = same_load(*w, path);
    if (same) {
        libzv_log_replay(w->log);
        *out = w->result;
    } else {
        free(w->result.pixels);
    }
    delete w;
    return same;
}

void early_decode_wait_for_tests() {
    if (pending.load(std::memory_order_acquire)) completion_wait(&work->done);
}

void early_decode_drop() {
    if (early_work *w = claim()) {
        free(w->result.pixels);
        delete w;
    }
}
