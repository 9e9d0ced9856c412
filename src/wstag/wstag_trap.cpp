// The trap task and its effect.
#include "src/wstag/wstag_trap.h"

#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/sound.h"

namespace {

// Sub-states 1 to 3 stand for party slots 0 to 2, so hit subtracts 1. Within each sub-state, step
// 0 strikes and step 1 waits.
enum : int32_t {
    PLAYER_HIT = 0, // sub-states: the player, then party slots 0 to 2, then the end
    TRAP_DONE = 4,
    STEP_HIT = 0,
    STEP_PAUSE = 1,
    STATE_WAIT = 1,
    STAT_HP = 2,
    EFFECT_RUNNING = 1,
    EFFECT_TEXTURE_X = 320,
    EFFECT_TEXTURE_Y = 256,
    EFFECT_OT_ENTRY = 4,
    FIRST_KEY_ABOVE = 240, // channel 0 sorts by y - 240, channel 1 by y + 20
    SECOND_KEY_BELOW = 20,
};

// Called back when the layer draws, once for each inserted channel, so it reads the id stored in
// the effect rather than stepping the list. The stack sprite is replaced by the previous one
// before returning.
void draw_effect(void* object, gfx_layer* layer, int32_t channel) {
    auto* e = (wstag740_effect*)object;
    sprite_object* previous = sprite_current;
    sprite_object sprite;
    sprite_init(&sprite);
    sprite_set_texture(EFFECT_TEXTURE_X, EFFECT_TEXTURE_Y);
    sprite_bind_layer_object(layer, EFFECT_OT_ENTRY);
    sprite_set_palette_row(e->sprites[channel].palette_row);
    sprite_draw(cdload_module.cdload_get_entry(field_stage_info.sprites_entry), e->sprites[channel].id, e->x, e->y);
    sprite_make_current(previous);
}

void hit(task_object* task) {
    if (task->substate == PLAYER_HIT) {
        // The player is put into the standing state and loses no HP here. If the player is not
        // found, the sound and the pause still follow.
        if (task_object* player = heap_objects.heap_objects_find(FIELD_ACTOR_CLASS, -1, ACTOR_ID_PLAYER))
            player->set_substate(player, ACTOR_STAND);
        sound_module.sound_play(WSTAG_TRAP_START_SOUND);
        task->next_step(task);
        return;
    }
    const int32_t slot = task->substate - 1;
    auto* actor = (field_actor*)heap_objects.heap_objects_find(FIELD_ACTOR_CLASS, -1, wstag740_slot_actors[slot]);
    // An absent partner is passed over without a pause, and the next slot is tried on the next
    // run.
    if (!actor) {
        task->next_substate(task);
        return;
    }
    // The slot number is also the place number, so the trap task needs one place for each party
    // slot. Actor positions have 8 fraction bits: 0x1280 becomes pixel 18.
    field_place(task, slot) = &wstag740_effect_new(actor->x >> 8, actor->y >> 8)->task;
    sound_module.sound_play(WSTAG_TRAP_HIT_SOUND);
    actor->task.set_substate(&actor->task, ACTOR_STOP);
    // HP is set to 1 outright, whatever it was. The party index and the actor found above must
    // mean the same creature, which the order of wstag740_slot_actors decides.
    gamestate_data.funcs.gamestate_set_stat(gamestate_data.party[slot], STAT_HP, 1);
    task->next_step(task);
}

} // namespace

// The first list lasts 6 x 4 = 24 units and the second 13 x 4 = 52, so the second decides when the
// effect ends. The first has fewer entries than the array, and its end entry keeps the zeros after
// it from being read.
const frame_list_entry wstag740_effect_lists[2][14] = {
    {{50, 4}, {51, 4}, {52, 4}, {53, 4}, {54, 4}, {55, 4}, {FRAME_LIST_END, 999}},
    {{WSTAG_TRAP_NO_IMAGE, 4}, {56, 4}, {57, 4}, {58, 4}, {59, 4}, {60, 4}, {61, 4}, {62, 4}, {63, 4}, {64, 4},
     {65, 4}, {66, 4}, {67, 4}, {FRAME_LIST_END, 999}},
};
const int32_t wstag740_slot_actors[WSTAG_TRAP_SLOTS] = {ACTOR_ID_PARTNER_1, ACTOR_ID_PARTNER_2, ACTOR_ID_PARTNER_3};

void wstag740_trap_task(task_object* task, void*) {
    switch (task->state) {
    case TASK_STATE_START:
        // Tested before the step, because hit would otherwise take sub-state 4 as party slot 3,
        // past the end of the actor table.
        if (task->substate == TRAP_DONE) {
            task->next_state(task);
            break;
        }
        if (task->step == STEP_HIT) {
            hit(task);
            break;
        }
        // The strike and the pause are separate steps, so each creature is struck once and the
        // counter must pass 29 before the next.
        task->counter += gfx_module.frame_ticks;
        if (task->counter > WSTAG_TRAP_PAUSE) task->next_substate(task);
        break;
    case STATE_WAIT:
        // The first effect has ended, or no creature was hit.
        if (!field_place(task, 0)) task->set_state(task, TASK_STATE_END);
        break;
    default: break;
    }
}

void wstag740_effect_task(task_object* task, void*) {
    auto* e = (wstag740_effect*)task;
    switch (task->state) {
    case TASK_STATE_START:
        for (int32_t n = 0; n < 2; n++) frame_list_reset(&e->channels[n], wstag740_effect_lists[n]);
        task->next_state(task);
        break;
    case EFFECT_RUNNING: {
        gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_MAP);
        int32_t finished = 0;
        for (int32_t n = 0; n < 2; n++) {
            // Both lists advance even when the map layer is missing, so the effect still ends. The
            // count is rebuilt each frame and needs the shorter list to go on reporting its end.
            int32_t frame = frame_list_step_once(&e->channels[n], wstag740_effect_lists[n]);
            int32_t id = frame;
            if (frame == FRAME_LIST_END) {
                finished++;
                id = 0;
            } else if (frame == WSTAG_TRAP_NO_IMAGE) {
                id = 0;
            }
            e->sprites[n].id = (int16_t)id;
            // At y 100 channel 0 gets key -140 and channel 1 key 120, so the two parts sort far
            // apart and other map objects can come between them.
            if (id && layer)
                layer->list_insert(layer, draw_effect, e, n == 0 ? e->y - FIRST_KEY_ABOVE : e->y + SECOND_KEY_BELOW, n);
        }
        if (finished == 2) task->set_state(task, TASK_STATE_END);
        break;
    }
    default: break;
    }
}

// The position is filled in after creation and must be set before the task first inserts its
// sprites.
wstag740_effect* wstag740_effect_new(int32_t x, int32_t y) {
    auto* e = (wstag740_effect*)task_create(wstag740_effect_task, WSTAG_TRAP_EFFECT_BYTES, 0);
    e->x = x;
    e->y = y;
    return e;
}

// The event argument is not used, so one constructor serves all sixteen trap events. The extra
// bytes hold the three places in which hit stores the effects.
task_object* wstag740_trap_new(task_object*) {
    return task_create(wstag740_trap_task, WSTAG_TRAP_BYTES, WSTAG_TRAP_PLACES * (int32_t)TASK_PLACE_SIZE);
}
