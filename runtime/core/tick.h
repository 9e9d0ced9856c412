// The port's once-per-vsync tick: watchdog, CD step, frame counter, tools, presentation,
// frame cap, mods, pacing, hotkeys, states, the pause loop. Not the library-side vsync
// step (runtime/psyq/vsync.h), which calls this as its post hook.
#pragma once
#include <cstdint>

extern int64_t port_frames;           // ticks since the program started (saved in states)
extern int64_t port_rate;             // nominal vsync rate in Hz, 50 at start
extern int32_t port_watchdog_seconds; // 10 at start; 0 means no watchdog
extern int64_t port_max_frames;       // frame cap, 600 at start; 0 means none
extern int port_trace;                // the port's own trace lines
extern int port_script_active;        // an input script is loaded
extern int port_window_open;          // a window (and so pacing and hotkeys) is in use
extern int port_outputs_open;         // the run's outputs are open and its frames come: a start
                                      // refused before says nothing of them at its exit

void port_vsync_tick();
void port_start();
void port_restart();

void port_pause();
void port_resume();
int32_t port_paused();
void port_set_pace(int64_t vsyncs_per_second);
int64_t port_pace();

void watchdog_arm(int32_t seconds);
void watchdog_rearm();

void cdload_warn_freed(uint32_t file_id);
