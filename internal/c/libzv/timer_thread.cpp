// The timer thread. With no timer armed it sleeps until timers_change arms one or the runtime stops,
// instead of waking every millisecond for nothing.
#include "timer_thread.h"

#include "libzv/src/process/ticks.h"
#include "platform/platform.h"
#include "runtime_flags.h"

#include <cstdlib>

on_timer_struct *ontimer = nullptr;
// Upper bound of both slot scans; 1 covers slot 0.
int32_t ontimer_nextfree = 1;

void timers_init() {
    ontimer = static_cast<on_timer_struct *>(calloc(1, sizeof(on_timer_struct)));
    ontimer[0].allocated = 1;
}

namespace {

bool timer_armed(const on_timer_struct &t) {
    // A slot still executing counts as unarmed, so a timer cannot fire again before its routine
    // has finished.
    return t.allocated && t.id && t.active && !t.executing;
}

bool any_timer_armed() {
    for (int32_t i = 0; i < ontimer_nextfree; i++)
        if (timer_armed(ontimer[i])) return true;
    return false;
}

} // namespace

void timers_visit(double now) {
    for (int32_t i = 0; i < ontimer_nextfree; i++) {
        on_timer_struct &t = ontimer[i];
        if (!timer_armed(t)) continue;
        // The first visit only starts the interval.
        if (t.last_time == 0) {
            t.last_time = now;
            continue;
        }
        if (now - t.last_time > t.interval) {
            // Stepping by the interval keeps the rhythm; a timer still a full interval behind
            // restarts from now. With interval 1 and last_time 10, now 11.3 gives 11, but now 12.5
            // gives 12.5.
            t.last_time += t.interval;
            if (now - t.last_time >= t.interval) t.last_time = now;
            t.executing = 1;
            zvevent.store(1);
        }
    }
}

void TIMERTHREAD(void *) {
    for (;;) {
        std::unique_lock<std::mutex> hold(flags_mutex());
        flags_changed().wait(hold, [] { return stop_program.load() || any_timer_armed(); });
        if (stop_program.load()) break;
        timers_visit(double(GetTicks()) * 0.001);
        // Released before sleeping, so timers_change can take the mutex meanwhile.
        hold.unlock();
        platform_sleep_ms(1);
    }
    exit_ok.fetch_or(2);
    flags_notify_all();
}
