// The transport: an actor method hands the actor to the script walk and starts the transport
// task, which takes the stage script's nearest sprite task, walks the actor to it, lets it
// play, and glides the actor to the map object's point along a quarter sine, spinning it.
#include "src/fieldstg/fieldstg_80097C00.h"

#include <cstdlib>

#include "runtime/core/overlay.h"
#include "runtime/psyq/gte_lib.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/sound.h"

namespace {

enum : int32_t {
    START_DX = 20, // the start point from the sprite task's x and y
    START_DY = 13,
    WALK_TO_SPRITE = 0, // sub-states
    SPRITE_PLAYS = 1,
    GLIDE = 2,
    MAP_26C = 0x26C,
    MAP_2D4 = 0x2D4,
    STEP_START = 0,
    STEP_WAIT = 1,
};

enum : uint32_t { SPRITE_SOUND = 0x4001D };

void partners_take(field_actor_controller controller) {
    for (task_object* t = heap_objects.heap_objects_find(FIELD_ACTOR_CLASS, -1, -1); t;
         t = heap_objects.heap_objects_next())
        if (t->id == ACTOR_ID_PARTNER_1 || t->id == ACTOR_ID_PARTNER_2 || t->id == ACTOR_ID_PARTNER_3)
            ((field_actor*)t)->controller = controller;
}

// The event is over: the actor stands where it is, facing down, and takes its controller back.
void finish(field_transport* t) {
    field_actor* a = t->actor;
    field_stage_info.event_running = 0;
    a->methods.actor_set_facing(a, 0);
    field_actor_shadow_on(a);
    a->methods.actor_resume(a);
    partners_take(field_follow);
    t->task.set_state(&t->task, TASK_STATE_END);
}

void choose_sprite_task(field_transport* t) {
    const field_actor* a = t->actor;
    task_object* best = nullptr;
    int32_t best_distance = FIELD_TRANSPORT_REACH;
    for (task_object* s = heap_objects.heap_objects_find(FIELD_SPRITE_TASK_CLASS, -1, -1); s;
         s = heap_objects.heap_objects_next()) {
        int32_t d = std::abs(s->kind - a->pixel_x) + 2 * std::abs(s->id - a->pixel_y);
        if (d >= best_distance) continue;
        best = s;
        best_distance = d;
    }
    t->sprite = best;
    if (!best) {
        finish(t);
        return;
    }
    t->start_x = best->kind + START_DX;
    t->start_y = best->id + START_DY;
    int32_t dx = t->record[1] - t->start_x, dy = t->record[2] - t->start_y;
    t->distance_x = std::abs(dx);
    t->distance_y = std::abs(dy);
    t->negative_x = dx < 0;
    t->negative_y = dy < 0;
    t->task.next_state(&t->task);
}

// The chosen sprite task while it is still registered; null once it has ended, so a task that
// ends during the walk is never read after it is freed.
task_object* chosen_sprite(field_transport* t) {
    for (task_object* s = heap_objects.heap_objects_find(FIELD_SPRITE_TASK_CLASS, -1, -1); s;
         s = heap_objects.heap_objects_next())
        if (s == t->sprite) return s;
    t->sprite = nullptr;
    return nullptr;
}

// Division rounding toward zero, as the console's.
int32_t glide_offset(int32_t distance, int32_t negative, int32_t sine) {
    int32_t d = distance * sine / 4096;
    return negative ? -d : d;
}

void put_actor(field_actor* a, int32_t x, int32_t y) {
    a->pixel_x = x;
    a->pixel_y = y;
    a->x = x * 256;
    a->y = y * 256;
}

void glide(field_transport* t) {
    field_actor* a = t->actor;
    task_object* task = &t->task;
    task->counter += FIELD_TRANSPORT_PHASE_STEP * gfx_module.gfx_frame_ticks();
    if (task->counter > FIELD_TRANSPORT_PHASE_END) {
        put_actor(a, t->record[1], t->record[2]);
        task->next_substate(task);
        return;
    }
    int32_t sine = gte_sin(task->counter / 4);
    put_actor(a, t->start_x + glide_offset(t->distance_x, t->negative_x, sine),
              t->start_y + glide_offset(t->distance_y, t->negative_y, sine));
    a->methods.actor_set_facing(a, gfx_module.gfx_clock() / 2 & 7);
    a->shadow = 0;
}

void transport_running(field_transport* t) {
    field_actor* a = t->actor;
    task_object* task = &t->task;
    switch (task->substate) {
    case WALK_TO_SPRITE:
        if (task->step == STEP_START) {
            a->methods.actor_walk_to(a, t->start_x, t->start_y, 0);
            partners_take(field_gather);
            task->set_step(task, STEP_WAIT);
        } else if (!a->methods.actor_is_walking(a)) {
            task->next_substate(task);
        }
        break;
    case SPRITE_PLAYS: {
        // A sprite task that has ended counts as one that has played.
        task_object* sprite = chosen_sprite(t);
        if (!sprite) {
            task->next_substate(task);
        } else if (task->step == STEP_START) {
            sprite->set_state(sprite, FIELD_SPRITE_TASK_ACTIVE);
            sound_module.sound_play(SPRITE_SOUND);
            task->set_step(task, STEP_WAIT);
        } else if (sprite->state != FIELD_SPRITE_TASK_ACTIVE) {
            task->next_substate(task);
        }
        break;
    }
    case GLIDE: glide(t); break;
    default: finish(t); break; // arrived
    }
}

} // namespace

void field_transport_task(task_object* task, void*) {
    auto* t = (field_transport*)task;
    switch (task->state) {
    case TASK_STATE_START: choose_sprite_task(t); break;
    case 1: transport_running(t); break;
    default: break;
    }
}

void actor_record_move(field_actor* a, const void* record) {
    const int32_t map = gamestate_data.funcs.gamestate_current_map();
    // The hook is a stage script's routine, called through that type; it takes no task here.
    if (map == MAP_26C || map == MAP_2D4)
        ((task_object * (*)(task_object*)) overlay_resolve(2, FIELD_TRANSPORT_HOOK))(nullptr);
    a->controller = field_script_walk;
    a->task.set_substate(&a->task, ACTOR_STAND);
    a->facing = 0;
    field_stage_info.event_running = 1;
    auto* t = (field_transport*)task_create(field_transport_task, FIELD_TRANSPORT_BYTES, 0);
    t->actor = a;
    t->record = (const uint16_t*)record;
    field_place(&a->task, FIELD_TRANSPORT_PLACE) = &t->task;
}
