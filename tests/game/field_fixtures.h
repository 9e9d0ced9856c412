// The test base of the field: the game at start-up with FIELDSTG as the stage, the functions of
// an overlay swapped for a test's own, the field main task already running, and the actors and
// events a test names.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/core/overlay.h"

struct task_object;
struct field_actor;
struct field_main;

// The game as at start-up with FIELDSTG loaded as the current tier-1 overlay.
void field_power_on();

// The overlay named name resolves the rows (sorted, ended by a none function) until the
// object goes; then its own table is back.
class overlay_rows {
public:
    overlay_rows(const char* name, const host_fn* rows);
    ~overlay_rows();
    overlay_rows(const overlay_rows&) = delete;
    overlay_rows& operator=(const overlay_rows&) = delete;

private:
    overlay_desc* desc_;
    const host_fn* functions_;
    uint64_t count_;
};

// An idle task with places for a test's children.
task_object* field_owner_new(int32_t places);
// The field main task in its running state with nothing open (game mode as given).
field_main* field_main_running(int32_t game_mode);
// A standing actor of that kind and id at the pixel position, in the owner's place.
field_actor* field_actor_put(task_object* owner, int32_t place, int32_t kind, int32_t id, int32_t x = 0,
                             int32_t y = 0);
