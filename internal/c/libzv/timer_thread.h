// Timer slots and the timer thread that fires them.
#pragma once

#include "runtime_flags.h"

#include <cstdint>

struct on_timer_struct {
    int32_t allocated;
    int32_t id; // 0: no event routine
    int32_t active;
    int32_t executing; // set when the timer fires, cleared when its event routine has run
    double interval;   // seconds
    double last_time;  // seconds of GetTicks when it last fired; 0 before the first visit
};

// The timer slots; slot 0 exists from start-up. The program thread owns them and changes them only
// through timers_change; the timer thread reads them and marks fired timers executing, both under
// flags_mutex().
extern on_timer_struct *ontimer;
extern int32_t ontimer_nextfree;

// Program thread: runs edit on the timer slots with flags_mutex() held, then wakes the timer thread,
// which sleeps while no timer is armed. Arming a timer, and clearing executing once its event routine
// has run, go through here, or the timer thread would sleep on past them.
template <typename Edit> void timers_change(Edit edit) {
    {
        std::lock_guard<std::mutex> hold(flags_mutex());
        edit();
    }
    flags_changed().notify_all();
}

// Start-up: timer slot 0, allocated, id 0, inactive, not executing.
void timers_init();
// One pass over the slots at time now (seconds): fires every due timer, setting zvevent. The timer
// thread calls it with flags_mutex() held.
void timers_visit(double now);
// The timer thread's body: visits the slots every millisecond while a timer is armed, sleeps until
// timers_change or the stop otherwise, and returns once the runtime is stopping, after setting bit 1 of
// exit_ok.
void TIMERTHREAD(void *);
