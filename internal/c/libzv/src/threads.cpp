// Thread primitives over std::recursive_mutex, std::condition_variable_any and std::thread.
#include "threads.h"

#include <condition_variable>
#include <mutex>
#include <thread>

struct libzv_mutex {
    std::recursive_mutex m;
};
struct libzv_condvar {
    // The _any variant is needed because std::condition_variable accepts only a lock on a plain
    // std::mutex, not a recursive one.
    std::condition_variable_any cv;
};
struct libzv_thread {
    std::thread thread;
};

libzv_mutex *libzv_mutex_new() { return new libzv_mutex; }
void libzv_mutex_free(libzv_mutex *m) { delete m; }
void libzv_mutex_lock(libzv_mutex *m) { m->m.lock(); }
void libzv_mutex_unlock(libzv_mutex *m) { m->m.unlock(); }

libzv_condvar *libzv_condvar_new() { return new libzv_condvar; }
void libzv_condvar_free(libzv_condvar *c) { delete c; }
void libzv_condvar_wait(libzv_condvar *c, libzv_mutex *m) { c->cv.wait(m->m); }
void libzv_condvar_signal(libzv_condvar *c) { c->cv.notify_one(); }
void libzv_condvar_broadcast(libzv_condvar *c) { c->cv.notify_all(); }

libzv_thread *libzv_thread_new() { return new libzv_thread; }

void libzv_thread_start(libzv_thread *t, void (*fn)(void *), void *arg) {
    t->thread = std::thread([fn, arg] { fn(arg); });
}

void libzv_thread_join(libzv_thread *t) {
    if (t->thread.joinable() && t->thread.get_id() != std::this_thread::get_id()) t->thread.join();
}

void libzv_thread_free(libzv_thread *t) {
    if (t->thread.joinable()) t->thread.detach();
    delete t;
}

void completion_init(completion *c) {
    c->finished = 0;
    c->mutex = libzv_mutex_new();
    c->condvar = libzv_condvar_new();
}

void completion_wait(completion *c) {
    libzv_mutex_lock(c->mutex);
    while (!c->finished) libzv_condvar_wait(c->condvar, c->mutex);
    libzv_mutex_unlock(c->mutex);
}

void completion_finish(completion *c) {
    // Setting the flag under the mutex prevents a waiter from testing it, missing the broadcast
    // and then sleeping forever.
    libzv_mutex_lock(c->mutex);
    c->finished = 1;
    libzv_condvar_broadcast(c->condvar);
    libzv_mutex_unlock(c->mutex);
}

void completion_clear(completion *c) {
    // No thread may still be waiting or finishing here, since both use the mutex being deleted.
    libzv_mutex_free(c->mutex);
    libzv_condvar_free(c->condvar);
    c->mutex = nullptr;
    c->condvar = nullptr;
}
