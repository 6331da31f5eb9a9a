#include "libzv/src/threads/threads.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

TEST(Threads, MutexIsRecursive) {
    libzv_mutex *m = libzv_mutex_new();
    libzv_mutex_lock(m);
    libzv_mutex_lock(m); // a plain mutex would deadlock here
    libzv_mutex_unlock(m);
    libzv_mutex_unlock(m);
    libzv_mutex_free(m);
}

TEST(Threads, StartedThreadRunsAndJoins) {
    std::atomic<int> ran{0};
    libzv_thread *t = libzv_thread_new();
    libzv_thread_start(
        t, [](void *arg) { static_cast<std::atomic<int> *>(arg)->store(42); }, &ran);
    libzv_thread_join(t);
    EXPECT_EQ(ran.load(), 42);
    libzv_thread_join(t); // a second join returns at once
    libzv_thread_free(t);
}

TEST(Threads, CompletionReleasesEveryWaiterAndStaysFinished) {
    completion c;
    completion_init(&c);
    std::atomic<int> released{0};
    // Captureless lambdas convert to plain function pointers, so what a waiter needs travels in
    // this struct through the void pointer. One instance serves all three threads.
    struct waiter_arg {
        completion *c;
        std::atomic<int> *released;
    } arg{&c, &released};
    libzv_thread *waiters[3];
    for (auto &w : waiters) {
        w = libzv_thread_new();
        libzv_thread_start(
            w,
            [](void *p) {
                auto *a = static_cast<waiter_arg *>(p);
                completion_wait(a->c);
                a->released->fetch_add(1);
            },
            &arg);
    }
    // Holds whether or not the waiters have reached completion_wait yet, as none can get past it
    // before completion_finish.
    EXPECT_EQ(released.load(), 0);
    completion_finish(&c);
    for (auto &w : waiters) {
        libzv_thread_join(w);
        libzv_thread_free(w);
    }
    EXPECT_EQ(released.load(), 3);
    completion_wait(&c); // already finished: returns at once
    completion_clear(&c);
    EXPECT_EQ(c.mutex, nullptr);
}

TEST(Threads, CondvarWaitReleasesTheMutexWhileWaiting) {
    struct shared_state {
        libzv_mutex *m = libzv_mutex_new();
        libzv_condvar *cv = libzv_condvar_new();
        int value = 0;
    } s;
    libzv_thread *t = libzv_thread_new();
    libzv_thread_start(
        t,
        [](void *p) {
            auto *st = static_cast<shared_state *>(p);
            libzv_mutex_lock(st->m); // possible only while the waiter sleeps in libzv_condvar_wait
            st->value = 1;
            libzv_condvar_signal(st->cv);
            libzv_mutex_unlock(st->m);
        },
        &s);
    // Either side may get the mutex first. If the worker did, value is already 1 and the loop
    // never waits, so a signal sent before the wait isn't missed.
    libzv_mutex_lock(s.m);
    while (s.value == 0) libzv_condvar_wait(s.cv, s.m);
    libzv_mutex_unlock(s.m);
    libzv_thread_join(t);
    libzv_thread_free(t);
    EXPECT_EQ(s.value, 1);
    libzv_condvar_free(s.cv);
    libzv_mutex_free(s.m);
}

} // namespace
