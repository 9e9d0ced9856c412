// The field test base: FIELDSTG as the stage, overlay function tables swapped per test, the
// field main task running and actors standing where a test puts them.
#include "game/field_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/core/arena.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/main/gamestate.h"
#include "support/game_disc.h"

namespace {

enum : int32_t { FIELD_OVERLAY_FILE = 358 };

overlay_desc* overlay_named(const char* name) {
    for (uint32_t i = 0; i < game_overlay_count; i++)
        if (strcmp(game_overlays[i].name, name) == 0) return &game_overlays[i];
    return nullptr;
}

void idle(task_object*, void*) {}

} // namespace

void field_power_on() {
    overlay_snapshot();
    game_power_on();
    overlay_load(1, FIELD_OVERLAY_FILE, S32_TO_PTR(ARENA_TIER1_SLOT), nullptr, 0);
}

overlay_rows::overlay_rows(const char* name, const host_fn* rows) : desc_(overlay_named(name)) {
    if (!desc_) {
        ADD_FAILURE() << "no overlay " << name;
        return;
    }
    functions_ = desc_->functions;
    count_ = desc_->function_count;
    uint64_t n = 0;
    while (rows[n].function) n++;
    desc_->functions = rows;
    desc_->function_count = n;
}

overlay_rows::~overlay_rows() {
    if (!desc_) return;
    desc_->functions = functions_;
    desc_->function_count = count_;
}

task_object* field_owner_new(int32_t places) {
    return task_create(idle, sizeof(task_object), places * (int32_t)TASK_PLACE_SIZE);
}

field_main* field_main_running(int32_t game_mode) {
    gamestate_data.game_mode = game_mode;
    field_main* main = field_start();
    main->task.set_state(&main->task, 1);
    return main;
}

field_actor* field_actor_put(task_object* owner, int32_t place, int32_t kind, int32_t id, int32_t x, int32_t y) {
    field_actor* a = field_player_new(kind, id, 0, nullptr);
    a->x = x * 256;
    a->y = y * 256;
    a->pixel_x = x;
    a->pixel_y = y;
    a->task.set_state(&a->task, 1);
    field_place(owner, place) = &a->task;
    return a;
}
