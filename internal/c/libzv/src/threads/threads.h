// Thread primitives of the runtime: a recursive mutex, a condition variable, started threads and the
// one-shot event `completion`. Portable: built on the C++ standard library.
#pragma once

#include <cstdint>

struct libzv_mutex;   // recursive, like the critical section it stands for
struct libzv_condvar; // waits on a held libzv_mutex
struct libzv_thread;  // a started thread; empty before libzv_thread_start

libzv_mutex *libzv_mutex_new();
void libzv_mutex_free(libzv_mutex *m);
void libzv_mutex_lock(libzv_mutex *m);
void libzv_mutex_unlock(libzv_mutex *m);

libzv_condvar *libzv_condvar_new();
void libzv_condvar_free(libzv_condvar *c);
// Waits without time limit; m must be held (once) by the caller and is held again on return.
void libzv_condvar_wait(libzv_condvar *c, libzv_mutex *m);
void libzv_condvar_signal(libzv_condvar *c);
void libzv_condvar_broadcast(libzv_condvar *c);

libzv_thread *libzv_thread_new();
// Starts fn(arg) on a new thread with the default stack size.
void libzv_thread_start(libzv_thread *t, void (*fn)(void *), void *arg);
// Waits until the thread's routine has returned; returns at once for a thread never started.
void libzv_thread_join(libzv_thread *t);
// Frees the record; a thread still running goes on, detached.
void libzv_thread_free(libzv_thread *t);

// A one-shot event: finished once, then every wait returns at once.
struct completion {
    int32_t finished;
    libzv_mutex *mutex;
    libzv_condvar *condvar;
};

void completion_init(completion *c);
void completion_wait(completion *c);
void completion_finish(completion *c);
// Frees the mutex and condition variable; the record may then be initialised again.
void completion_clear(completion *c);
