// The motions of a fighter's model that the animation scripts start: hops of three heights, a
// leap towards the other side and back, and a rise from the ground, each an arc of the battle's
// wave shapes over the battle clock's steps.
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_motion.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/fightstg_800A1E84.h"
#include "src/main/heap.h"

// Kind k uses row k - 1. Its amplitude and speed are copied into a motion when it is created, so a
// change here reaches later motions only.
GAME_DATA(fightstg) battle_motion_params battle_motion_table[BATTLE_MOTION_KINDS] = {
    {640, 136}, {1280, 102}, {1920, 81}, {2560, 64}, {1280, 64}, {0, 42},
};

namespace {

enum : int32_t { RISE = 6, FULL = 4096 };

// Sets delta, the signed travel along z, which is negative for BATTLE_SIDE_ENEMY. BACK measures
// only the distance from home and takes the sign from the side: an enemy at z -600 with home 0
// gets 600, then -600. A model standing on the other side of its home would therefore start from
// the mirrored place.
void start(battle_motion* m) {
    battle_model_control* o = m->object;
    m->delta = 0;
    if (m->kind == BATTLE_MOTION_LEAP) m->delta = m->value + BATTLE_MOTION_LEAP_BASE;
    if (m->kind == BATTLE_MOTION_BACK) {
        int32_t d = o->position[2] - o->home_position[2];
        m->delta = d < 0 ? -d : d;
    }
    if (o->key == BATTLE_SIDE_ENEMY) m->delta = -m->delta;
    m->progress = battle_frame_step * m->speed;
}

void move(battle_motion* m) {
    battle_model_control* o = m->object;
    int32_t home_y = o->home_position[1], home_z = o->home_position[2];
    switch (m->kind) {
    case BATTLE_MOTION_LEAP:
    case BATTLE_MOTION_BACK:
        // The arc leaves from the home height, not from start_y, which only the hops use.
        o->position[1] = (int16_t)(home_y - battle_wave(BATTLE_WAVE_ARC, m->progress, m->amplitude));
        break;
    case RISE:
        o->position[1] = (int16_t)battle_wave(BATTLE_WAVE_RISE, m->progress, home_y);
        break;
    default:
        // A hop: an arc of the amplitude that lands at y 0.
        o->position[1] = (int16_t)(battle_wave(BATTLE_WAVE_FALL, m->progress, m->start_y) -
                                   battle_wave(BATTLE_WAVE_ARC, m->progress, m->amplitude));
        break;
    }
    if (m->kind == BATTLE_MOTION_LEAP)
        o->position[2] = (int16_t)(home_z + battle_wave(BATTLE_WAVE_RISE, m->progress, m->delta));
    // Starts at home + delta and takes the same delta away again, so it undoes a leap.
    if (m->kind == BATTLE_MOTION_BACK)
        o->position[2] = (int16_t)(home_z + m->delta - battle_wave(BATTLE_WAVE_RISE, m->progress, m->delta));
}

// Writes the exact end place, because the last drawn progress stays below FULL: at speed 64 and a
// step of 1 it is 4032, and 4096 already leads here on the next call.
void land(battle_motion* m) {
    battle_model_control* o = m->object;
    o->position[1] = m->kind >= BATTLE_MOTION_LEAP && m->kind <= RISE ? o->home_position[1] : 0;
    if (m->kind == BATTLE_MOTION_LEAP) o->position[2] = (int16_t)(o->home_position[2] + m->delta);
    if (m->kind == BATTLE_MOTION_BACK) o->position[2] = o->home_position[2];
}

} // namespace

void battle_motion_task(task_object* task, void*) {
    auto* m = (battle_motion*)task;
    switch (task->state) {
    case TASK_STATE_START:
        start(m);
        task->next_state(task);
        [[fallthrough]];
    case 1:
        move(m);
        m->progress += battle_frame_step * m->speed;
        if (m->progress > FULL - 1) task->next_state(task);
        return;
    case 2:
        land(m);
        task->set_state(task, TASK_STATE_END);
        return;
    default:
        return;
    }
}

// Returns null for a kind outside the table. The start height is read now, but delta and progress
// are set on the task's first run. The object is held by pointer and must last until the landing.
task_object* battle_motion_new(battle_model_control* object, int32_t kind, int32_t value) {
    if (kind < 1 || kind > BATTLE_MOTION_KINDS) {
        port_log("battle: motion kind %d is not in the motion table: no motion", kind);
        return nullptr;
    }
    auto* m = (battle_motion*)task_create(battle_motion_task, (int32_t)sizeof(battle_motion), 0);
    m->kind = kind;
    m->value = value;
    m->object = object;
    m->amplitude = battle_motion_table[kind - 1].amplitude;
    m->speed = battle_motion_table[kind - 1].speed;
    m->start_y = object->position[1];
    return &m->task;
}
