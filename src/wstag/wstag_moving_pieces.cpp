// The moving pieces of map 0x25F: each frame the active pieces step their walk lists and move
// forward by one advance per wrap, the active sliders speed up, and while the push lasts the
// field player is carried forward with a growing speed.
#include "src/wstag/wstag_moving_pieces.h"

#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/sound.h"
#include "src/wstag/wstag_frame_list.h"

namespace {

enum : int32_t {
    RUNNING = 1,
    SLIDER_TYPE_FIRST = 8, // types 8 to 10
    SLIDER_TYPE_LAST = 10,
};

const wstag680_walk_step walk_5_to_8[] = {{5, 6, 0}, {6, 6, 0}, {7, 6, 0}, {8, 6, 0}, {FRAME_LIST_END, 0, 80}};
const wstag680_walk_step walk_10_to_12[] = {{10, 6, 0}, {11, 6, 0}, {12, 6, 0}, {FRAME_LIST_END, 0, 80}};
const wstag680_walk_step walk_14_to_16[] = {{14, 6, 0}, {15, 6, 0}, {16, 6, 0}, {FRAME_LIST_END, 0, 72}};

field_actor* player() {
    return (field_actor*)heap_objects.heap_objects_find(FIELD_ACTOR_CLASS, -1, ACTOR_ID_PLAYER);
}

void start(wstag680_actor* a) {
    int32_t pieces = 0, sliders = 0, extra = 0;
    for (auto* p = (map_piece*)const_cast<uint8_t*>(field_stage_info.map_sprites); p && p->margin; p++) {
        if (p->type == 0) continue;
        if (p->type >= SLIDER_TYPE_FIRST && p->type <= SLIDER_TYPE_LAST) {
            if (sliders < WSTAG680_SLIDERS)
                a->sliders[sliders++] = {0, 0, p};
            else
                extra++;
            continue;
        }
        if (pieces == WSTAG680_PIECES) {
            extra++;
            continue;
        }
        wstag680_piece& s = a->pieces[pieces];
        s = {};
        s.group = p->type;
        s.piece = p;
        s.state = {0, wstag680_slot_lists[pieces][0].duration};
        pieces++;
    }
    // The actor holds eleven pieces and three sliders; a map with more leaves the rest still.
    if (extra)
        port_log("wstag: the moving pieces' map has %d piece(s) more than the actor holds: left still", (int)extra);
}

// The walk list's steps; each wrap sets the pending advance, so a frame moves the piece by one
// advance at most.
void walk(wstag680_piece& s, const wstag680_walk_step* list) {
    s.state.remaining = (int16_t)(s.state.remaining - frame_list_time());
    int32_t shown = -1;
    while (s.state.remaining <= 0) {
        s.state.index++;
        if (list[s.state.index].image == FRAME_LIST_END) {
            s.pending_advance = list[s.state.index].advance;
            s.state.index = 0;
        }
        s.state.remaining = (int16_t)(s.state.remaining + list[s.state.index].duration);
        if (shown < 0) shown = list[s.state.index].image;
    }
    if (shown < 0) shown = list[s.state.index].image;
    s.piece->frame = (uint8_t)shown;
    s.piece->y = (int16_t)(s.piece->y + s.pending_advance);
    s.pending_advance = 0;
    if (s.piece->y > WSTAG680_STOP_Y) s.active = 0;
}

void slide(wstag680_slider& s) {
    s.speed = (int16_t)(s.speed + gfx_module.gfx_frame_ticks() * WSTAG680_SLIDER_STEP);
    s.piece->y = (int16_t)(s.piece->y + (s.speed >> 8));
    if (s.piece->y > WSTAG680_STOP_Y) s.active = 0;
}

void push(wstag680_actor* a) {
    field_actor* p = player();
    a->push_speed = (int16_t)(a->push_speed + WSTAG680_PUSH_SPEED_STEP);
    if (p) p->y += a->push_speed;
    // The count is never reset: a later push command gives one more frame.
    int32_t count = a->push_count++;
    if (count >= WSTAG680_PUSH_FRAMES - 1) a->push_active = 0;
}

void start_group(wstag680_actor* a, int32_t group) {
    for (wstag680_piece& s : a->pieces)
        if (s.group == group) s.active = 1;
    sound_module.sound_play(WSTAG680_GROUP_SOUND);
}

void start_slider(wstag680_actor* a, int32_t n) {
    if (a->sliders[n].piece) a->sliders[n].active = 1;
}

} // namespace

GAME_DATA(wstag680) const wstag680_walk_step* wstag680_slot_lists[WSTAG680_PIECES] = {
    walk_14_to_16, walk_10_to_12, walk_14_to_16, walk_10_to_12, walk_10_to_12, walk_14_to_16,
    walk_5_to_8,   walk_14_to_16, walk_10_to_12, walk_5_to_8,   walk_5_to_8,
};

void wstag680_pieces_actor(task_object* task, void*) {
    auto* a = (wstag680_actor*)task;
    switch (task->state) {
    case TASK_STATE_START:
        start(a);
        task->next_state(task);
        break;
    case RUNNING:
        for (int32_t n = 0; n < WSTAG680_PIECES; n++)
            if (a->pieces[n].active) walk(a->pieces[n], wstag680_slot_lists[n]);
        for (wstag680_slider& s : a->sliders)
            if (s.active) slide(s);
        if (a->push_active) push(a);
        break;
    default: break;
    }
}

task_object* wstag680_spawn_actor(int32_t id) {
    return task_create_registered(wstag680_pieces_actor, WSTAG680_ACTOR_BYTES, 0, id);
}

void wstag680_pieces_command(task_object* task, int32_t a, int32_t) {
    if (!task) return;
    auto* actor = (wstag680_actor*)task;
    field_actor* p = player();
    switch (a) {
    case WSTAG680_GROUP_FIRST + 2: start_slider(actor, 0); break;
    case WSTAG680_GROUP_FIRST + 4: start_slider(actor, 2); break;
    case WSTAG680_GROUP_LAST:
        start_slider(actor, 1);
        if (p) p->shadow = 0;
        break;
    case WSTAG680_PUSH: actor->push_active = 1; return;
    default: break;
    }
    if (a >= WSTAG680_GROUP_FIRST && a <= WSTAG680_GROUP_LAST) start_group(actor, a - WSTAG680_GROUP_FIRST + 1);
}
