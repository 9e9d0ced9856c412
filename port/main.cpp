// The game program's entry: the settings pre-scan, the command line, every runtime
// component started in a fixed order, the reset point, and the hand-over to the game.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL3/SDL_hints.h>

#include "port/crash_report.h"
#include "port/data_mods.h"
#include "port/game_data.h"
#include "port/game/patches.h"
#include "port/hooks.h"
#include "port/mods.h"
#include "port/options.h"
#include "port/run_paths.h"
#include "port/settings_reader.h"
#include "runtime/cd/cd_drive.h"
#include "runtime/cd/disc_image.h"
#include "runtime/core/arena.h"
#include "runtime/core/build_info.h"
#include "runtime/core/descriptor_paths.h"
#include "runtime/core/durable_file.h"
#include "runtime/core/host.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "runtime/core/reset.h"
#include "runtime/core/state_file.h"
#include "runtime/core/stop_signals.h"
#include "runtime/core/tick.h"
#include "runtime/debug/debug_channel.h"
#include "runtime/debug/framelog.h"
#include "runtime/debug/input_script.h"
#include "runtime/input/input.h"
#include "runtime/memcard/card_image.h"
#include "runtime/psyq/psyq_trace.h"
#include "runtime/spu/audio_output.h"
#include "runtime/spu/spu_core.h"
#include "runtime/spu/spu_trace.h"
#include "runtime/video/ppm.h"
#include "runtime/video/video_options.h"
#include "runtime/video/window.h"

namespace {

void start_mods_and_bindings(const port_options& o) {
    const port_settings* s = port_settings_get();
    input_load_bindings(s ? s->input : nullptr);
    if (o.mods_dir) data_mods_scan(o.mods_dir);
    mods_load_settings(s ? s->mods : nullptr);
    data_mods_order(s ? s->mods : nullptr, s ? s->mod_order : nullptr);
}

// A path of the effective settings: absolute against the current directory.
const char* absolute_or_given(const char* path, char* out, size_t size) {
    return port_settings_absolute(path, out, size) ? out : path;
}

// --print-settings: the effective values (options over the file) on a copy of the settings.
void print_settings(const port_options& o, int32_t refresh) {
    static char disc[4096];
    static char cards[2][4096];
    port_settings copy = *port_settings_get();
    copy.disc_path = o.disc_path ? (char*)absolute_or_given(o.disc_path, disc, sizeof disc) : nullptr;
    copy.window = o.window;
    copy.scale = o.scale;
    copy.fullscreen = o.fullscreen;
    copy.scaling = o.scaling;
    copy.refresh = refresh;
    copy.renderer = o.renderer_gpu;
    copy.internal_scale = o.internal_scale;
    copy.subpixel = o.subpixel;
    copy.filter_3d = o.filter_3d;
    copy.filter_2d = o.filter_2d;
    copy.mute = o.mute;
    copy.watchdog = port_watchdog_seconds;
    for (int slot = 0; slot < 2; slot++)
        copy.memcard_path[slot] = o.memcard_mode[slot] == 1
                                      ? (char*)absolute_or_given(o.memcard_path[slot], cards[slot], sizeof cards[slot])
                                      : nullptr;
    port_settings_print(stdout, &copy);
}

void apply_video_options(const port_options& o) {
    renderer_option(o.renderer_gpu ? "gpu" : "software");
    internal_scale_set(o.internal_scale);
    scaling_set(o.scaling);
    subpixel_set(o.subpixel);
    filter_set(&o.filter_3d, &o.filter_2d);
}

void start_logging(const port_options& o) {
    stream_set_buffer(stderr);
    crash_install(o.crash_dir);
    port_log("version %s (%s)", port_version, port_commit);
    if (o.trace) psyq_set_trace(1, stderr);
}

// A screenshot is written on its frame; its path is checked with the other outputs.
bool screenshot_writable(const char* what, const char* path) {
    char why[256];
    if (ppm_path_check(path, why, sizeof why)) return true;
    port_log("%s: cannot write %s: %s", what, path, why);
    return false;
}

bool screenshots_writable() {
    for (int i = 0; i < screenshot_count(); i++)
        if (!screenshot_writable("screenshot", screenshot_at(i)->path)) return false;
    for (int i = 0; i < gpu_screenshot_count(); i++)
        if (!screenshot_writable("gpu screenshot", gpu_screenshot_at(i)->path)) return false;
    return true;
}

// A state is saved at its frame; its path is checked with the other outputs.
bool states_writable(const port_options& o) {
    char why[DURABLE_PATH_SIZE + 128];
    for (int i = 0; i < state_save_count(); i++) {
        const state_save_request* r = state_save_at(i);
        if (state_path_check(r->path, why, sizeof why)) continue;
        if (r->checkpoint)
            port_log("--save-state %s:%s: %s", r->checkpoint, r->path, why);
        else
            port_log("--save-state %ld:%s: %s", (long)r->frame, r->path, why);
        return false;
    }
    if (!o.quick_state || state_path_check(o.quick_state, why, sizeof why)) return true;
    port_log("--quick-state %s: %s", o.quick_state, why);
    return false;
}

// The files the run writes and the debug channel's socket, checked with the options before the
// disc is read, changing nothing at their paths but temporary files that killed writers left
// there: a path that cannot be written is refused at once, not after the whole import. False
// after the refusal's line.
bool outputs_writable(const port_options& o) {
    return framelog_check(o.log, o.record) && (!o.spu_trace || spu_trace_check(o.spu_trace)) &&
           (!o.wav || audio_wav_check(o.wav)) && screenshots_writable() && states_writable(o) &&
           (!o.debug_socket || debug_socket_path_usable(o.debug_socket));
}

// The disc is opened before the import step, which fills the game's tables from it; the
// snapshot of the game's initial data comes after everything that may still write that data
// at start-up (the import step, the rate patch), so that every overlay load and reset
// restores exactly the data the game starts from. --print-game-data ends after the import
// with its report's status.
int start_console(const port_options& o, int32_t refresh) {
    if (o.cd_speed && !cd_speed_set(o.cd_speed)) {
        port_log("--cd-speed: unknown speed %s (realistic or instant)", o.cd_speed);
        return PORT_EXIT_USAGE;
    }
    if (!o.print_game_data && !outputs_writable(o)) return PORT_EXIT_USAGE;
    port_arena_init();
    spu_init();
    if (o.disc_path) disc_open(o.disc_path, o.print_game_data ? DISC_CHECK_REPORT : o.disc_check);
    if (o.game_data_manifest) game_data_manifest_set(o.game_data_manifest);
    if (o.print_game_data) return game_data_print(stdout);
    game_data_import();
    game_apply_rate(port_rate);
    cd_set_refresh(refresh ? refresh : 50);
    overlay_snapshot();
    // A card that another running game holds, or a card path that names no file, is the
    // user's mistake, as a bad option is.
    for (int slot = 0; slot < 2; slot++)
        if (o.memcard_mode[slot] != -1 &&
            !memcard_open(slot, o.memcard_mode[slot] == 1 ? o.memcard_path[slot] : nullptr))
            return PORT_EXIT_USAGE;
    return PORT_OPTIONS_GO_ON;
}

// Right before the first frame: the files written as the run goes are opened at their paths and
// each held against the files the run reads or keeps and the outputs before it (kept_files.h);
// only when all are held, and nothing can refuse the start any more, are they emptied, so that a
// start refused before (a card in use, a script that is not JSON, a busy debug socket, a state
// that does not fit, an output whose path names a kept file by now) leaves the last run's files
// as they were. One whose path went away since its check, or names a file the run keeps now,
// still ends the start as a bad option.
void open_outputs(const port_options& o) {
    if (!framelog_hold() || (o.spu_trace && !spu_trace_hold()) || !audio_wav_hold() || !framelog_open() ||
        (o.spu_trace && !spu_trace_open()) || !audio_wav_open(o.window && !o.mute))
        port_exit(PORT_EXIT_USAGE, "an output cannot be opened");
    port_outputs_open = 1;
    const port_settings* s = port_settings_get();
    audio_apply_settings(s ? s->mute : 0);
}

int mods_enabled(const port_options& o) { return o.script_mods || !o.script; }

void start_script(const port_options& o) {
    if (o.script) {
        script_load(o.script);
        port_script_active = 1;
        if (!o.max_frames_given) port_max_frames = 0;
    }
    mods_start(mods_enabled(o));
}

void start_display(const port_options& o) {
    if (o.window) {
        if (!o.max_frames_given) port_max_frames = 0;
        video_open_window(o.scale, o.fullscreen);
        input_init(o.input_test);
    } else {
        gpu_init();
    }
    if (o.dump_textures && !texture_dump_option(o.dump_textures))
        port_exit(1, "--dump-textures: the directory cannot be made");
    for (int i = 0; i < o.texture_pack_count; i++)
        if (!texture_packs_start(o.texture_packs[i])) port_exit(1, "--texture-pack: not a texture pack");
    data_mods_apply(mods_enabled(o));
}

void start_debug(const port_options& o) {
    if (!o.debug_socket) return;
    port_watchdog_seconds = 0;
    if (!o.max_frames_given) port_max_frames = 0;
    debug_listen(o.debug_socket);
    if (o.debug_hold) port_pause();
}

void set_quick_state_path(const port_options& o) {
    if (!o.window) return;
    const port_settings* s = port_settings_get();
    if (o.quick_state) {
        state_set_quick_path(o.quick_state);
    } else if (s) {
        size_t length = strlen(s->directory);
        size_t size = length + sizeof "/quick.state";
        char* path = (char*)malloc(size);
        if (!path) port_fatal("out of memory");
        snprintf(path, size, "%s%squick.state", s->directory, length && s->directory[length - 1] == '/' ? "" : "/");
        state_set_quick_path(path);
    } else {
        // Without --config there is no settings directory: the current directory holds it.
        state_set_quick_path("quick.state");
    }
}

} // namespace

int main(int argc, char** argv) {
    // Before the program opens anything: what is open now, the shell set up.
    descriptors_note_inherited();
    runtime_set_hooks(&port_hooks);
    // The stop signals are the program's own (stop_signals_install): SDL, started for sound or
    // the window before that, must not turn them into a window's quit event meanwhile.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    port_options o;
    port_options_defaults(&o);
    o.config_path = port_options_prescan_config(argc, argv);
    if (o.config_path) {
        port_settings_load(o.config_path);
        port_options_from_settings(&o, port_settings_get());
        port_watchdog_seconds = port_settings_get()->watchdog;
    }
    int parsed = port_options_parse(argc, argv, &o);
    if (parsed != PORT_OPTIONS_GO_ON) return parsed;
    if (o.max_frames_given) port_max_frames = o.max_frames;
    if (o.watchdog_given) port_watchdog_seconds = o.watchdog;
    port_trace = o.trace;
    state_set_load_path(o.load_state);
    state_set_exit_after_saves(o.save_state_exit);
    int32_t refresh = port_options_refresh(&o);
    int64_t pace = 50;
    port_options_apply_rate(&o, &port_rate, &pace);
    port_set_pace(pace);

    start_mods_and_bindings(o);
    // After the data mods' scan, whose manifests are files the run reads.
    if (!run_paths_apart(o) || !crash_dir_usable(o.crash_dir)) return PORT_EXIT_USAGE;
    if (o.print_mods) {
        mods_print_registry(stdout);
        return 0;
    }
    if (port_options_finish_filters(&o) != 0) return PORT_EXIT_USAGE;
    if (o.print_settings) {
        print_settings(o, refresh);
        return 0;
    }
    apply_video_options(o);
    // From here the start-up writes files: a stop signal gives up those it was replacing.
    stop_signals_install();
    start_logging(o);
    int started = start_console(o, refresh);
    if (started != PORT_OPTIONS_GO_ON) return started;
    start_script(o);
    start_display(o);
    port_window_open = o.window;
    start_debug(o);
    set_quick_state_path(o);
    if (state_wanted() || o.debug_socket || o.window) state_enable();
    state_read_load_file();
    // Until here a stop signal ends the start-up at once: nothing is running that it could lose.
    stop_signals_note();
    port_start();
    // Whole, before the outputs open: a state that does not fit ends the start with them as they
    // were.
    state_load_pending();
    open_outputs(o);
    port_log("start: max-frames %ld, watchdog %d s, %ld Hz", (long)port_max_frames, port_watchdog_seconds,
             (long)port_rate);

    int jumped = setjmp(port_reset_point);
    if (jumped == RESET_JUMP_RESET) port_reset();
    port_run();
    port_exit(0, "game_main returned");
}
