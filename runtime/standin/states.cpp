// Stand-in for save states, fibers and the frame log: the game runs on the ordinary stack,
// only the main fiber exists, and nothing is logged per frame. Asking for a state ends the
// run with a clear message instead of running without it.
#include "runtime/standin/states.h"

#include "runtime/core/log.h"
#include "runtime/standin/option_parsers.h"

void game_main();

void port_run() { port_call_game_main(); }

void port_call_game_main() {
    game_main();
    port_exit(0, "game_main returned");
}

namespace {
bool states_requested;
}

void state_request_standin() { states_requested = true; }
int state_wanted() { return states_requested || state_save_count() > 0; }

void state_enable() {
    if (state_wanted()) port_unimplemented("save states (--save-state, --load-state) are not built yet");
}

int state_enabled() { return 0; }
void state_set_quick_path(const char*) {}
void state_vsync() {}
int state_quick_save(int) { return 0; }
int state_quick_load() { return 0; }
void state_load_jump() { port_fatal("state: no state is pending"); }
void port_reset_leave_fiber() {}

void port_fiber_reset() {}
void port_fiber_run_pending() {}

void framelog_open(const char* log_path, const char* record_path) {
    if (log_path || record_path) port_unimplemented("the frame log (--log) and the run record (--record) are not built yet");
}
void framelog_frame() {}
void framelog_load(uint32_t, uint32_t, const char*, uint32_t, uint32_t) {}
void framelog_reset() {}
void framelog_write_record(int, const char*) {}
