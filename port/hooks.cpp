// The record of the port's functions that the runtime calls up to.
#include "port/hooks.h"

#include "port/crash_report.h"
#include "port/game/patches.h"
#include "port/mods.h"
#include "port/settings_reader.h"

namespace {

// Fills the record through which the runtime reaches the port; the message goes through "%s" so
// that a percent sign in it is not taken for a format.
void settings_error(const char* key, const char* message) { port_settings_error(key, "%s", message); }

// Null while port_settings_get gives no settings, so a caller must test it.
const char* settings_path() {
    const port_settings* s = port_settings_get();
    return s ? s->path : nullptr;
}

} // namespace

const runtime_hooks port_hooks = {
    .crash_report = crash_report_reason,
    .watchdog_install = watchdog_install,
    .frame_counted = crash_test_tick,
    .mods_tick = mods_tick,
    .patches_state = patches_state,
    .settings_error = settings_error,
    .settings_path = settings_path,
    .settings_apply_live = port_settings_apply_live,
};
