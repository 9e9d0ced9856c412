// The player's effect companion: each sub-state plays its list of sprite frames, entering
// sub-states 1 and 3 with a sound; the sprite sits on the player and, while the player swings
// over or climbs onto a wall's top, follows a path of offsets beside it.
#include "src/fieldstg/fieldstg_80097400.h"

#include "runtime/core/game_sections.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/fieldstg_8008E9A0.h"
#include "src/main/gfx.h"
#include "src/main/sound.h"

namespace {

enum : int32_t {
    BANK = 0x1600000,
    ENTRY = 2,
    STEP_RESTART = 0,
    STEP_PLAYING = 1,
    PLAYER_SWING_OVER = 68, // the player's climbing sub-states that move the companion
    PLAYER_GET_OFF_TOP = 69,
    PATH_LAST = FIELD_COMPANION_PATH - 1,
};

enum : uint32_t { START_SOUND = 0x40009 };

const field_companion_frame list_0[] = {{35, 8}, {36, 8}, {37, 8}, {38, 8}, {FIELD_COMPANION_JUMP, 0}};
// The loop of list 1 starts at entry 19.
const field_companion_frame list_1[] = {
    {35, 3}, {39, 4}, {40, 4}, {45, 4}, {46, 4}, {47, 3}, {48, 2},                    //
    {46, 2}, {45, 2}, {46, 2}, {48, 2}, {46, 2}, {45, 2}, {46, 2}, {48, 2},           //
    {46, 2}, {45, 2}, {46, 2}, {48, 2}, {49, 2}, {43, 2}, {41, 2}, {42, 2}, {FIELD_COMPANION_JUMP, 19},
};
const field_companion_frame list_2[] = {
    {41, 6}, {46, 3}, {48, 3}, {40, 6}, {44, 8}, {35, 8}, {36, 8}, {37, 8}, {38, 8}, {FIELD_COMPANION_JUMP, 5},
};
// The loop of list 3 starts at entry 24.
const field_companion_frame list_3[] = {
    {35, 3}, {39, 4}, {40, 4}, {45, 4}, {46, 4}, {47, 3}, {48, 2},          //
    {46, 2}, {45, 2}, {46, 2}, {48, 2}, {46, 2}, {45, 2}, {46, 2}, {48, 2}, //
    {46, 2}, {45, 2}, {46, 2}, {48, 2}, {47, 2}, {46, 2}, {45, 2}, {40, 3}, //
    {35, 3}, {35, 8}, {36, 8}, {37, 8}, {38, 8}, {FIELD_COMPANION_JUMP, 24},
};

// Which entry of the climb path the companion takes: one for the whole field.
GAME_BSS(fieldstg) int32_t companion_path_index;

void restart(field_companion* c) {
    const int32_t sub = c->task.substate;
    if (sub >= 0 && sub < FIELD_COMPANION_LISTS) c->list = field_companion_lists[sub];
    c->index = 0;
    c->ticks = 0;
    if (sub == 1 || sub == 3) sound_module.sound_play(START_SOUND);
    c->task.set_step(&c->task, STEP_PLAYING);
}

void step_list(field_companion* c) {
    c->ticks += gfx_module.gfx_frame_ticks();
    if (c->ticks > c->list[c->index].ticks) {
        c->ticks -= c->list[c->index].ticks;
        c->index++;
        if (c->list[c->index].frame == FIELD_COMPANION_JUMP) c->index = c->list[c->index].ticks;
    }
    c->frame = c->list[c->index].frame;
}

// The path's entry for this frame of the player's climb, or -1 off the path.
int32_t path_entry(const field_actor* player) {
    switch (player->task.substate) {
    case PLAYER_GET_OFF_TOP: {
        int32_t n = companion_path_index;
        if (companion_path_index < PATH_LAST) companion_path_index++;
        return n;
    }
    case PLAYER_SWING_OVER: {
        if (companion_path_index == 0) companion_path_index = PATH_LAST;
        int32_t n = companion_path_index;
        if (companion_path_index > 1) companion_path_index--;
        return n;
    }
    default: companion_path_index = 0; return -1;
    }
}

} // namespace

const field_companion_frame* const field_companion_lists[FIELD_COMPANION_LISTS] = {list_0, list_1, list_2, list_3};

const int8_t field_companion_path[FIELD_COMPANION_PATH][2] = {
    {-5, -4},   {-5, -4},   {-5, -4},   {-5, -9},   {-6, -13},  {-8, -17},  {-10, -20}, {-12, -23},
    {-13, -23}, {-14, -23}, {-15, -22}, {-16, -21}, {-17, -20}, {-16, -22}, {-16, -22},
};

task_object* field_effect_companion_new(field_actor* player) {
    auto* c = (field_companion*)task_create_registered(field_effect_companion, FIELD_COMPANION_BYTES, 0,
                                                       FIELD_COMPANION_CLASS);
    c->player = player;
    c->list = list_0;
    return &c->task;
}

void field_effect_companion(task_object* task, void*) {
    auto* c = (field_companion*)task;
    if (task->state == TASK_STATE_END) return;
    if (task->step == STEP_RESTART) restart(c);
    step_list(c);
    const field_actor* p = c->player;
    int32_t x = p->pixel_x, y = p->pixel_y;
    int32_t n = path_entry(p);
    if (n >= 0) {
        const int32_t dx = field_companion_path[n][0];
        x = p->climb_side == 1 ? x + dx : x - dx;
        y += field_companion_path[n][1];
    }
    if (p->task.state == TASK_STATE_HELD) field_draw_sprite(BANK, c->frame, x, y, ENTRY, 0, 1);
}
