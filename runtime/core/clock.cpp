// Monotonic time, sleeps and the pacing schedule for the tick and the pause loop.
#include "runtime/core/clock.h"

#include <cerrno>
#include <ctime>

int64_t clock_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

void sleep_until_ns(int64_t deadline_ns) {
    timespec ts;
    ts.tv_sec = deadline_ns / 1000000000;
    ts.tv_nsec = deadline_ns % 1000000000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

void sys_sleep_ms(int32_t ms) {
    timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = (long)(ms % 1000) * 1000000;
    nanosleep(&ts, nullptr);
}

int64_t pace_deadline(pace_schedule* s, int64_t pace, int64_t now_ns) {
    // A run that falls this far behind starts a new schedule instead of racing to catch up.
    constexpr int64_t late_limit_ns = 100000000;
    if (pace <= 0) return -1;
    if (s->count == 0) s->base_ns = now_ns;
    s->count++;
    // count x 1 s / pace, in two parts so that a long run's count cannot overflow it.
    int64_t target = s->count / pace * 1000000000 + s->count % pace * 1000000000 / pace;
    if (now_ns - s->base_ns > target + late_limit_ns) {
        s->base_ns = now_ns;
        s->count = 0;
        return -1;
    }
    return s->base_ns + target;
}
