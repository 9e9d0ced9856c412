// Reset to power-on: every library, the game's data and the arena go back to their state at
// start-up and game_main starts again; port_frames keeps counting.
#include "runtime/core/reset.h"

#include <cstdlib>

#include "runtime/core/arena.h"
#include "runtime/core/fibers.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "runtime/core/state_file.h"
#include "runtime/core/tick.h"
#include "runtime/debug/framelog.h"
#include "runtime/psyq/psyq_trace.h"
#include "runtime/spu/spu_core.h"

jmp_buf port_reset_point;

namespace {

int64_t reset_count;

bool reset_check_wanted() {
    if (port_trace) return true;
    const char* v = getenv("QLM_PORT_RESET_CHECK");
    return v && v[0] && !(v[0] == '0' && v[1] == 0);
}

} // namespace

void port_reset_check(const char* label) {
    if (!reset_check_wanted()) return;
    size_t total = 0;
    size_t differing = overlay_check(&total);
    size_t arena_differing = port_arena_power_on_differences();
    // The arena's power-on content is zero but for the boot picture the disc's executable holds.
    bool picture = port_arena_has_power_on_bytes();
    if (differing || arena_differing)
        port_fatal("reset: check (%s, frame %ld): %zu byte(s) of the game's data differ from startup, %zu byte(s) of "
                   "the arena are not %s",
                   label, (long)port_frames, differing, arena_differing, picture ? "as at power-on" : "zero");
    port_log("reset: check (%s, frame %ld): the game's data (%zu bytes of .data/.bss, as at startup) and the arena "
             "(%u bytes, %s) as at power-on",
             label, (long)port_frames, total, (uint32_t)ARENA_SIZE, picture ? "zero but the boot picture" : "zero");
}

void port_reset_jump() {
    port_log("reset: frame %ld: back to the game's start", (long)port_frames);
    port_reset_leave_fiber();
    port_stack_move_begin(nullptr, nullptr, 0);
    longjmp(port_reset_point, RESET_JUMP_RESET);
}

void port_reset() {
    port_stack_move_end(nullptr); // after the long jump back to main
    reset_count++;
    port_log("reset %ld: the game's data, the arena and the shim back to power-on; game_main again", (long)reset_count);
    framelog_reset();
    port_fiber_reset();
    overlay_reset();
    port_arena_clear();
    psyq_reset();
    spu_reset();
    port_restart();
    port_reset_check("reset");
}
