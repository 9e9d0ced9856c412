// The battle menus' idle camera: while the command menu is open the camera drifts around the
// fighters in rows of timed motions (orbits, pans, a turn to the far side, a glide back to the
// standard view), a row picked at random after each. Not the battle camera that it steers.
#include "src/fightstg/fightstg_8008718C.h"

#include "src/fightstg/battle_scene.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/pad.h"

const battle_idle_step battle_idle_rows[BATTLE_IDLE_ROWS][BATTLE_IDLE_ROW_ENTRIES] = {
    {{1800, 1}, {480, 9}, {360, 3}, {300, 4}, {480, 9}, {-1, 0}},
    {{360, 6}, {900, 1}, {300, 5}, {480, 9}, {-1, 0}, {-1, 0}},
    {{1920, 1}, {360, 6}, {180, 7}, {480, 9}, {-1, 0}, {-1, 0}},
};
const uint8_t battle_idle_next_rows[BATTLE_IDLE_ROWS][3] = {{1, 2, 1}, {0, 2, 2}, {0, 1, 0}};

namespace {

enum : int32_t {
    TURN_STEP = 227,   // a turning motion's angle per frame
    PAN_LIMIT = 341,   // how far a pan tilts the view down
    WIDE_DISTANCE = 7808,
    WIDE_HEIGHT = 1280,
    HALF_TURN = 2048,
    BACK_FRAMES = 60, // the glide back to the standard view
};

// Moves an angle toward a target by at most step, the shorter way round.
int16_t toward(int16_t angle, int16_t target, int32_t step) {
    int32_t d = (int16_t)(target - angle);
    if (d > step) d = step;
    if (d < -step) d = -step;
    return (int16_t)(angle + d);
}

// One frame of the current motion; → false when it leaves the camera alone this frame.
bool move(battle_idle_camera* c, int32_t ticks) {
    battle_view& v = c->view;
    bool first = c->task.step == 0;
    c->task.step = 1;
    switch (c->motion) {
    case 1: v.ry = (int16_t)(v.ry + ticks); break;
    case 2: v.ry = (int16_t)(v.ry - ticks); break;
    case 3: v.ry = (int16_t)(v.ry + 2 * ticks); break;
    case 4: v.ry = (int16_t)(v.ry - 2 * ticks); break;
    case 5: v.rx = toward(v.rx, (int16_t)(c->saved_rx - PAN_LIMIT), 2 * ticks); break;
    case 6:
        if (first) {
            v.vpx = 0;
            v.vpy = -WIDE_HEIGHT;
            v.vpz = -WIDE_DISTANCE;
            v.vrx = v.vry = v.vrz = 0;
        }
        v.ry = (int16_t)(v.ry + ticks);
        break;
    case 7:
    case 8:
        if (first) c->turn_to = (int16_t)(c->motion == 7 ? v.ry + HALF_TURN : c->saved_ry);
        v.ry = toward(v.ry, c->turn_to, TURN_STEP);
        break;
    case 9:
        if (!first) return false;
        v = *battle_camera_enemy_view(c->camera);
        battle_camera_glide(c->camera, nullptr, &v, BACK_FRAMES);
        return false;
    case 10: v.ry = (int16_t)(v.ry - ticks); break;
    default: return false;
    }
    return true;
}

void next_step(battle_idle_camera* c) {
    c->entry++;
    if (battle_idle_rows[c->row][c->entry].duration < 0) {
        c->row = battle_idle_next_rows[c->row][pad_random.pad_random_next() % 3];
        c->entry = 0;
    }
    c->remaining = battle_idle_rows[c->row][c->entry].duration;
    c->motion = battle_idle_rows[c->row][c->entry].motion;
    c->task.step = 0;
}

} // namespace

void fightstg_8008718C(task_object* task, void*) {
    auto* c = (battle_idle_camera*)task;
    if (task->state == 0) {
        c->camera = heap_objects.heap_objects_find(BATTLE_TASK_CLASS_CAMERA, -1, -1);
        c->scene = heap_objects.heap_objects_find(BATTLE_TASK_CLASS_SCENE, -1, -1);
        c->view = *battle_camera_enemy_view(c->camera);
        c->saved_rx = c->view.rx;
        c->saved_ry = c->view.ry;
        c->row = 0;
        c->entry = -1;
        c->motion = BATTLE_IDLE_OPENING;
        c->remaining = BATTLE_IDLE_OPENING_UNITS;
        task->next_state(task);
    }
    if (task->state != 1) return;
    if (c->remaining <= 0) next_step(c);
    int32_t ticks = gfx_module.gfx_frame_ticks();
    if (move(c, ticks)) battle_camera_set(c->camera, &c->view);
    c->remaining -= ticks;
}

task_object* fightstg_80087B84() {
    return task_create(fightstg_8008718C, (int32_t)sizeof(battle_idle_camera), 0);
}
