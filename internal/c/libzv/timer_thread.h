// Timer slots and the timer thread that fires them.
#pragma once

#include <cstdint>

struct on_timer_struct {
    int32_t allocated;
    int32_t id; // 0: no event routine
    int32_t active;
    int32_t executing; // set when the timer fires, cleared when its event routine has run
    double interval;   // seconds
    double last_time;  // seconds of GetTicks when it last fired; 0 before the first visit
};

// The timer slots; slot 0 exists from start-up. The timer thread reads them; the program thread owns them.
extern on_timer_struct *ontimer;
extern int32_t ontimer_nextfree;

// Start-up: timer slot 0, allocated, id 0, inactive, not executing.
void timers_init();
// One pass over the slots at time now (seconds): fires every due timer, setting zvevent.
void timers_visit(double now);
// The timer thread's body: visits the slots every millisecond while a timer is armed, and returns once
// the runtime is stopping, after setting bit 1 of exit_ok.
void TIMERTHREAD(void *);
