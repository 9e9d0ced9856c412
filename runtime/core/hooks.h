// What the runtime calls in the layers above it (crash reports, mods, game patches, the
// settings reader): one record of function pointers that main sets before anything starts.
// The runtime never includes those layers; a member left null is simply not called.
#pragma once
#include <cstdint>

struct state_stream;

struct runtime_hooks {
    // A fatal error, halt or unimplemented part is about to end the run: its crash report.
    void (*crash_report)(const char* kind, int status, const char* reason);
    // The watchdog is being armed: its signal handler.
    void (*watchdog_install)();
    // Every vsync, right after the frame was counted.
    void (*frame_counted)(int64_t frame);
    // Every vsync, after the frame cap: the mods' ticks.
    void (*mods_tick)();
    // The game patches' state blocks, at their place in the save state's block order.
    void (*patches_state)(state_stream* s);
    // A problem in the settings under a key path; never returns (start-up ends the run, the
    // menu's re-read goes back to its caller).
    void (*settings_error)(const char* key, const char* message);
    // The settings file read at start-up, or nullptr when the run has none.
    const char* (*settings_path)();
    // Reads the settings file again and applies it to the running game: 1 when applied.
    int (*settings_apply_live)();
};

// The record in use; the program's main sets it once, tests that need it too.
void runtime_set_hooks(const runtime_hooks* hooks);
const runtime_hooks& runtime_hooks_now();

// Formats a settings problem and hands it to the settings_error hook; without one, or should
// it return, the problem is fatal.
[[noreturn]] void runtime_settings_error(const char* key, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
