// Monotonic time, sleeps and the pacing schedule for the tick and the pause loop.
#pragma once
#include <cstdint>

int64_t clock_ns();
// Sleeps until an absolute monotonic time; an interrupted sleep is resumed.
void sleep_until_ns(int64_t deadline_ns);
// A relative sleep; an interrupted one simply ends early.
void sys_sleep_ms(int32_t ms);

// Real-time pacing to absolute deadlines: the n-th frame of a schedule ends n seconds / pace
// after its base, so a late frame shortens the next sleep instead of shifting the schedule.
struct pace_schedule {
    int64_t base_ns;
    int64_t count; // frames of this schedule so far; 0: the next frame starts a new one
};
// The monotonic time that the frame ending at now_ns sleeps until, or -1 for no sleep: a pace
// of 0 (unthrottled), or a frame more than 100 ms behind, which starts a new schedule instead
// of running frames without sleep to catch up.
int64_t pace_deadline(pace_schedule* s, int64_t pace, int64_t now_ns);
