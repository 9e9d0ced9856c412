// The stand-in modules' record of their calls, and the idle task that a stand-in stage's
// entry returns.
#include "src/main/standin_calls.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "runtime/core/tick.h"
#include "src/main/task.h"

namespace {

// Calls are counted in a fixed table keyed by name. count_of finds a name's entry or claims a free
// one, standin_call increments it and logs the arguments when tracing is on, and
// standin_call_count looks up without claiming.
enum : uint32_t { STANDIN_NAMES = 160 };

struct call_count {
    const char* name;
    uint32_t count;
};

GAME_BSS(main) call_count counts[STANDIN_NAMES];

call_count* count_of(const char* name, bool add) {
    // Entries fill from the front without gaps, so the first null name ends the search. A 161st
    // distinct name is fatal.
    for (call_count& c : counts) {
        if (c.name && strcmp(c.name, name) == 0) return &c;
        if (!c.name) {
            if (!add) return nullptr;
            // Only the pointer is kept, so the name must stay valid as long as the table.
            c.name = name;
            return &c;
        }
    }
    port_fatal("standin: more than %u stand-in functions called", (unsigned)STANDIN_NAMES);
}

void idle_stage(task_object*, void*) {}

} // namespace

void standin_call(const char* name, const char* args_format, ...) {
    count_of(name, true)->count++;
    if (!port_trace) return;
    char args[160];
    va_list ap;
    va_start(ap, args_format);
    vsnprintf(args, sizeof args, args_format, ap);
    va_end(ap);
    port_log("standin: %s(%s)", name, args);
}

uint32_t standin_call_count(const char* name) {
    const call_count* c = count_of(name, false);
    return c ? c->count : 0;
}

task_object* standin_stage_task(const char* entry) {
    standin_call(entry);
    return task_create(idle_stage, sizeof(task_object), 0);
}
