// Monotonic time and sleeps for pacing and the pause loop.
#pragma once
#include <cstdint>

int64_t clock_ns();
// Sleeps until an absolute monotonic time; an interrupted sleep is resumed.
void sleep_until_ns(int64_t deadline_ns);
// A relative sleep; an interrupted one simply ends early.
void sys_sleep_ms(int32_t ms);
