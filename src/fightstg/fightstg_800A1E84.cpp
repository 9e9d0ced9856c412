// The interpolation and wave helpers of the battle's movements, and the opening camera sweep: a
// random short script of camera moves that always ends on the battle's standard view.
#include "src/fightstg/fightstg_800A1E84.h"

#include "runtime/core/game_sections.h"
#include "runtime/psyq/gte_lib.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/battle_scripts.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/pad.h"

// Runs the battle's opening camera sweep and supplies the small maths helpers reached through this
// function table. The task picks one script at its start, then on each call lets opening_action
// carry out the current entry and takes the elapsed ticks off its timer. When the timer runs out
// it moves to the next entry, and an entry of -1 frames sends it to its end state, which sets the
// standard view. The substate carries the entry's action from the task to opening_action.
GAME_DATA(fightstg) battle_utility_funcs_record battle_utility_funcs = {
    fightstg_800A1E84,
    battle_camera_interp,
    battle_wave,
};

// The -1 entry is the only thing that stops the walk along a row, so every row must keep one. Row
// 1, for example, holds a fighter view for 32 ticks, then glides for 32.
GAME_DATA(fightstg) battle_opening_entry battle_opening_scripts[BATTLE_OPENING_SCRIPTS][BATTLE_OPENING_ENTRIES] = {
    {{64, 6}, {2, 3}, {-1, 0}},
    {{32, 1}, {32, 4}, {-1, 0}},
    {{32, 2}, {32, 4}, {-1, 0}},
};

namespace {

enum : int32_t {
    QUARTER_TURN = 1024,
    ORBIT_PITCH = 341, // rx a 64-tick orbit starts below the standard view
    ORBIT_TICKS = 64,
    ORBIT_YAW_STEP = 32, // ry per tick left: half a turn at 64
    OPENING_ENEMY_VIEW = 0,
    OPENING_PARTY_VIEW = 8,
    OPENING_PARTY_CLOSE_VIEW = 10,
};

enum : int32_t {
    ACTION_WAIT = 0,
    ACTION_ENEMY_FIGHTER = 1,
    ACTION_PARTY_FIGHTER = 2,
    ACTION_STANDARD = 3,
    ACTION_GLIDE_STANDARD = 4,
    ACTION_GLIDE_PARTY = 5,
    ACTION_ORBIT = 6,
};

// One-shot actions fall back to ACTION_WAIT once done, so later ticks leave the camera alone; the
// orbit keeps its substate and moves the view on every call.
void opening_action(battle_opening_camera* o) {
    task_object* task = &o->task;
    switch (task->substate) {
    case ACTION_ENEMY_FIGHTER:
        battle_camera_set(o->camera, battle_camera_fighter_view(o->camera, 16, OPENING_ENEMY_VIEW));
        task->set_substate(task, ACTION_WAIT);
        break;
    case ACTION_PARTY_FIGHTER:
        battle_camera_set(o->camera, battle_camera_fighter_view(o->camera, 0, OPENING_PARTY_VIEW));
        task->set_substate(task, ACTION_WAIT);
        break;
    case ACTION_STANDARD:
        battle_camera_set(o->camera, battle_camera_enemy_view(o->camera));
        task->set_substate(task, ACTION_WAIT);
        break;
    case ACTION_GLIDE_STANDARD:
        o->own_view = *battle_camera_enemy_view(o->camera);
        // The timer has not been reduced yet on an entry's first call, so the glide receives the
        // entry's full length.
        battle_camera_glide(o->camera, nullptr, &o->own_view, o->timer);
        task->set_substate(task, ACTION_WAIT);
        break;
    case ACTION_GLIDE_PARTY:
        o->own_view = *battle_camera_fighter_view(o->camera, 0, OPENING_PARTY_CLOSE_VIEW);
        battle_camera_glide(o->camera, nullptr, &o->own_view, o->timer);
        task->set_substate(task, ACTION_WAIT);
        break;
    case ACTION_ORBIT:
        // The angles are saved once because the lines below overwrite them in the view; offsets
        // taken from the changed values would pile up.
        if (task->step == 0) {
            o->view = battle_camera_enemy_view(o->camera);
            o->saved_rx = o->view->rx;
            o->saved_ry = o->view->ry;
            task->set_step(task, 1);
        }
        // Both offsets shrink with the timer: at 64 ticks left they are -341 and +2048, at 32 they
        // are -170 and +1024.
        o->view->rx = (int16_t)(o->saved_rx - o->timer * ORBIT_PITCH / ORBIT_TICKS);
        o->view->ry = (int16_t)(o->saved_ry + o->timer * ORBIT_YAW_STEP);
        battle_camera_set(o->camera, o->view);
        break;
    default:
        break;
    }
}

} // namespace

void fightstg_800A1E84() {}

// Progress is not clamped. From 100 to 200 at 1024 gives 125. Each component is read before it is
// written, so out may be either input.
void battle_camera_interp(const int16_t* from, const int16_t* to, int32_t progress, int16_t* out) {
    // The geometry engine's interpolation shifts the product down: it rounds toward minus infinity.
    for (int32_t n = 0; n < 3; n++) out[n] = (int16_t)(from[n] + (((to[n] - from[n]) * progress) >> 12));
}

// Unknown kinds rise. The shift fits the phase to the shape: an arc at phase 2048 reads the sine
// at 1024, its peak, and returns the full amplitude.
int32_t battle_wave(int32_t kind, int32_t phase, int32_t amplitude) {
    int32_t sine;
    if (kind == BATTLE_WAVE_FALL) {
        sine = gte_sin((phase >> 2) + QUARTER_TURN);
    } else if (kind == BATTLE_WAVE_ARC) {
        sine = gte_sin(phase >> 1);
    } else {
        sine = gte_sin(phase >> 2);
    }
    return amplitude * sine / 4096;
}

void battle_opening_camera_task(task_object* task, void*) {
    auto* o = (battle_opening_camera*)task;
    switch (task->state) {
    case 2:
        return;
    case TASK_STATE_END:
        battle_camera_set(o->camera, battle_camera_enemy_view(o->camera));
        return;
    case TASK_STATE_START: {
        task->next_state(task);
        int32_t r = pad_random.pad_random_next() & 3;
        // A draw of 3 also maps to script 0, which gives it two of the four outcomes.
        o->script = (int16_t)(r == 3 ? 0 : r);
        o->entry = 0;
        const battle_opening_entry& first = battle_opening_scripts[o->script][0];
        o->timer = first.frames;
        task->set_substate(task, first.action);
        o->camera = heap_objects.heap_objects_find(BATTLE_TASK_CLASS_CAMERA, -1, -1);
        o->scene = heap_objects.heap_objects_find(BATTLE_TASK_CLASS_SCENE, -1, -1);
        o->view = battle_camera_enemy_view(o->camera);
        break;
    }
    default:
        break;
    }
    // A late tick's overshoot is dropped, since the new entry's frames replace the timer.
    if (o->timer <= 0) {
        o->entry++;
        const battle_opening_entry& next = battle_opening_scripts[o->script][o->entry];
        if (next.frames == -1) {
            task->set_state(task, TASK_STATE_END);
            return;
        }
        o->timer = next.frames;
        task->set_substate(task, next.action);
    }
    opening_action(o);
    // Real frame time: the sweep runs on while the battle clock is paused.
    o->timer -= gfx_module.gfx_frame_ticks();
}

task_object* battle_effect3_new() {
    return task_create(battle_opening_camera_task, (int32_t)sizeof(battle_opening_camera), 0);
}
