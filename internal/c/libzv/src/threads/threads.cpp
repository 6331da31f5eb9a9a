// Thread primitives over std::recursive_mutex, std::condition_variable_any and std::thread.
#include "libzv/src/threads/threads.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct libzv_mutex {
    std::recursive_mutex m;
};
struct libzv_condvar {
    std::condition_variable_any cv;
};
// Threads run detached, as nobody keeps their handles; a join waits for the routine to return instead.
// The state is shared with the running thread, so the record may be freed while the thread runs.
struct thread_state {
    std::mutex m;
    std::condition_variable cv;
    bool started = false;
    bool done = false;
};
struct libzv_thread {
    std::shared_ptr<thread_state> state = std::make_shared<thread_state>();
};

libzv_mutex *libzv_mutex_new() {
    return new libzv_mutex;
}
void libzv_mutex_free(libzv_mutex *m) {
    delete m;
}
void libzv_mutex_lock(libzv_mutex *m) {
    m->m.lock();
}
void libzv_mutex_unlock(libzv_mutex *m) {
    m->m.unlock();
}

libzv_condvar *libzv_condvar_new() {
    return new libzv_condvar;
}
void libzv_condvar_free(libzv_condvar *c) {
    delete c;
}
void libzv_condvar_wait(libzv_condvar *c, libzv_mutex *m) {
    c->cv.wait(m->m);
}
void libzv_condvar_signal(libzv_condvar *c) {
    c->cv.notify_one();
}
void libzv_condvar_broadcast(libzv_condvar *c) {
    c->cv.notify_all();
}

libzv_thread *libzv_thread_new() {
    return new libzv_thread;
}

void libzv_thread_start(libzv_thread *t, void (*fn)(void *), void *arg) {
    std::shared_ptr<thread_state> state = t->state;
    state->started = true;
    std::thread([fn, arg, state] {
        fn(arg);
        std::lock_guard<std::mutex> guard(state->m);
        state->done = true;
        state->cv.notify_all();
    }).detach();
}

void libzv_thread_join(libzv_thread *t) {
    std::unique_lock<std::mutex> lock(t->state->m);
    if (!t->state->started) return;
    t->state->cv.wait(lock, [&] { return t->state->done; });
}

void libzv_thread_free(libzv_thread *t) {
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
    libzv_mutex_lock(c->mutex);
    c->finished = 1;
    libzv_condvar_broadcast(c->condvar);
    libzv_mutex_unlock(c->mutex);
}

void completion_clear(completion *c) {
    libzv_mutex_free(c->mutex);
    libzv_condvar_free(c->condvar);
    c->mutex = nullptr;
    c->condvar = nullptr;
}
