// Stand-in for the input scripts and the debug channel: neither is available yet, so asking
// for one ends the run with a clear message instead of running without it.
#include "runtime/standin/tools.h"

#include "runtime/core/log.h"

void script_load(const char*) { port_unimplemented("input scripts (--script) are not built yet"); }
void script_tick() {}
int script_running() { return 0; }
void debug_listen(const char*) { port_unimplemented("the debug channel (--debug) is not built yet"); }
int debug_open() { return 0; }
void debug_poll() {}
void debug_serve() {}
void debug_take_jumps() {}
void debug_close() {}
