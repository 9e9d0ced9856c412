// The port's once-per-vsync tick and what it drives between two frames: the watchdog, the CD
// drive, the frame counter, tools, presentation, the frame cap, mods, pacing, hotkeys,
// states and the pause loop.
#include "runtime/core/tick.h"

#include <unistd.h>

#include "runtime/cd/cd_drive.h"
#include "runtime/core/clock.h"
#include "runtime/core/fibers.h"
#include "runtime/core/hooks.h"
#include "runtime/core/log.h"
#include "runtime/core/menu_hooks.h"
#include "runtime/core/reset.h"
#include "runtime/core/state_file.h"
#include "runtime/core/stop_signals.h"
#include "runtime/debug/debug_channel.h"
#include "runtime/debug/framelog.h"
#include "runtime/debug/input_script.h"
#include "runtime/input/input.h"
#include "runtime/input/input_test.h"
#include "runtime/psyq/vsync.h"
#include "runtime/spu/audio_output.h"
#include "runtime/video/window.h"

// Carries the run from one vsync to the next: the tick counts the frame, serves input, scripts and
// the debug channel, presents, paces, and then deals with states and pausing. Hotkeys and outside
// callers do not pause or load on the spot; they set flags that the tick reads near its end. While
// pause_request stays set, the pause loop holds the game inside the current tick. port_start or
// port_restart has to install the hooks before any of this runs.
int64_t port_frames;
int64_t port_rate = 50;
int32_t port_watchdog_seconds = 10;
int64_t port_max_frames = 600;
int port_trace;
int port_script_active;
int port_window_open;
int port_outputs_open;

namespace {

bool watchdog_armed;
int32_t watchdog_seconds;
bool pause_request;
bool pending_state_load;
bool pause_after_load;
int64_t pace = 50;
bool rebase_request;
pace_schedule schedule;

constexpr int32_t pause_poll_ms = 20;

void pace_to_deadline() {
    // Clears the count after a pause or a change of pace, so that deadlines of the old schedule do
    // not carry over. This comes before the pace test, so the request is used up even with pacing
    // off.
    if (rebase_request) {
        rebase_request = false;
        schedule.count = 0;
    }
    if (pace <= 0) return;
    int64_t deadline = pace_deadline(&schedule, pace, clock_ns());
    if (deadline >= 0) sleep_until_ns(deadline);
}

void handle_hotkeys() {
    if (input_action_pressed(input_hotkey_pause)) pause_request = true;
    if (input_action_pressed(input_hotkey_menu)) {
        pause_request = true;
        game_menu().set_open(1);
    }
    if (input_action_pressed(input_hotkey_save_state)) state_quick_save(0);
    // The flag is set only when state_quick_load succeeds; the jump itself waits for the end of
    // the tick.
    if (input_action_pressed(input_hotkey_load_state) && state_quick_load()) pending_state_load = true;
}

// One poll of the paused window: the menu, or the hotkeys that leave or change the pause.
void pause_window_poll() {
    input_test_live();
    if (game_menu().is_open()) {
        int choice = game_menu().frame();
        if (choice == 2) port_exit(0, "quit from the menu");
        if (choice == 1 || input_action_pressed(input_hotkey_menu)) {
            game_menu().set_open(0);
            pause_request = false;
            return;
        }
    } else {
        bool menu_key = input_action_pressed(input_hotkey_menu);
        // With no menu available, the menu key falls through to the next branch and ends the pause
        // as the pause key does.
        if (menu_key && menu_available()) {
            game_menu().set_open(1);
        } else if (input_action_pressed(input_hotkey_pause) || menu_key) {
            pause_request = false;
            return;
        }
        if (input_action_pressed(input_hotkey_save_state)) state_quick_save(1);
        if (input_action_pressed(input_hotkey_load_state) && state_quick_load()) {
            // Clearing pause_request lets the loop end so that the tick can reach the load;
            // pause_after_load remembers to pause again on the loaded frame.
            pause_after_load = true;
            pending_state_load = true;
            pause_request = false;
            return;
        }
    }
    video_show();
}

void pause_loop() {
    port_log("pause at frame %ld", (long)port_frames);
    window_update_title(1);
    audio_pause(1);
    while (pause_request) {
        // No tick runs during a pause, so a noted stop signal has to be acted on here.
        stop_signal_check();
        if (port_window_open) {
            pause_window_poll();
            if (!pause_request) break;
        }
        if (debug_open()) {
            debug_serve();
            // A served command may have called port_resume; leaving now avoids one more wait.
            if (!pause_request) break;
        }
        // Without this, a pause longer than the watchdog's seconds would set off the alarm
        // although nothing hangs.
        if (watchdog_armed) watchdog_rearm();
        debug_wait(pause_poll_ms);
    }
    audio_pause(0);
    window_update_title(0);
    // The time spent paused must not count against the pacing schedule.
    rebase_request = true;
    port_log("resume at frame %ld", (long)port_frames);
    if (debug_open()) debug_take_jumps();
}

void install_hooks() {
    vsync_set_pre_hook(audio_on_vsync);
    vsync_set_post_hook(port_vsync_tick);
}

} // namespace

void port_vsync_tick() {
    if (watchdog_armed) watchdog_rearm();
    int cd_handler_ran = cd_tick();
    // Counted before the hooks, log and script below, so they all see the number of the frame
    // being finished.
    port_frames++;
    if (runtime_hooks_now().frame_counted) runtime_hooks_now().frame_counted(port_frames);
    if (port_trace) port_log("tick: frame %ld%s", (long)port_frames, cd_handler_ran ? " (CD handler ran)" : "");
    framelog_frame();
    if (port_window_open) input_poll();
    stop_signal_check();
    if (port_script_active) script_tick();
    if (debug_open()) debug_poll();
    video_present();
    // The cap is tested after presenting, so with 600 the 600th frame is still shown before the
    // run ends. Zero or less means no cap.
    if (port_max_frames > 0 && port_frames >= port_max_frames) port_exit(0, "frame cap");
    if (runtime_hooks_now().mods_tick) runtime_hooks_now().mods_tick();
    if (port_window_open) {
        // Without a window there is no pacing, and ticks follow each other as fast as the game
        // runs.
        pace_to_deadline();
        handle_hotkeys();
    }
    // A loaded state resumes here, inside the tick it was saved in.
    if (state_enabled() && port_savestate_point(state_vsync)) state_log_resumed();
    if (pause_request) pause_loop();
    if (pending_state_load) {
        // state_load_jump does not return, so both flags are settled before it. Execution
        // continues at the resume point above, where the pause_request set here is then found by
        // the check that follows.
        pending_state_load = false;
        if (pause_after_load) {
            pause_request = true;
            pause_after_load = false;
        }
        state_load_jump();
    }
    port_fiber_run_pending();
}

void port_start() {
    install_hooks();
    if (port_watchdog_seconds > 0) {
        watchdog_arm(port_watchdog_seconds);
        watchdog_armed = true;
    }
    port_reset_check("startup");
}

void port_restart() {
    // The watchdog is only rearmed here, since port_start has already installed it and set its
    // seconds.
    install_hooks();
    if (watchdog_armed) watchdog_rearm();
}

void port_pause() { pause_request = true; }
void port_resume() { pause_request = false; }
int32_t port_paused() { return pause_request; }

void port_set_pace(int64_t vsyncs_per_second) {
    // Setting the present pace again must not restart the schedule.
    if (vsyncs_per_second == pace) return;
    pace = vsyncs_per_second;
    rebase_request = true;
}

int64_t port_pace() { return pace; }

void watchdog_arm(int32_t seconds) {
    watchdog_seconds = seconds;
    // The handler goes in before the alarm is started, because an unhandled SIGALRM ends the
    // process.
    if (runtime_hooks_now().watchdog_install) runtime_hooks_now().watchdog_install();
    alarm((unsigned)seconds);
}

void watchdog_rearm() {
    // alarm replaces the pending countdown, so each call grants the full time again; alarm(0)
    // would cancel it, hence the test.
    if (watchdog_seconds > 0) alarm((unsigned)watchdog_seconds);
}

void cdload_warn_freed(uint32_t file_id) {
    port_log("cdload: frame %ld: file 0x%X freed while the CD reads into it: waiting for the read", (long)port_frames,
             file_id);
}
