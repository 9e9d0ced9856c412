// The battle camera and the portrait camera of the menus' portrait window. Both hand their view to
// the 3-D library and give their layer its projection; the battle camera jumps to a view or glides
// between two, and builds the views that the fighters' data records carry.
#include "runtime/core/bytes.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "runtime/psyq/libgs.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_camera.h"
#include "src/fightstg/battle_portrait_camera.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/fightstg_800A1E84.h"
#include "src/fightstg/fightstg_8009E994.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"

// Two tasks end in apply_view, which gives a battle_view to GsSetRefView2 and its projection to a
// layer. Set and glide only store the wanted views and wake the battle camera; its task does the
// moving on later runs, until progress reaches BATTLE_CAMERA_REST, and then goes idle. The
// portrait camera builds its view once its layer exists and applies it for two runs. Views from
// data records are decoded into one shared view that the next lookup overwrites, so a caller that
// needs two must copy the first.
GAME_BSS(fightstg) battle_view battle_camera_shared_view;

namespace {

enum : int32_t {
    METHOD_CALLED = 2,
    SUB_FIRST = 1,
    SUB_RESTING = 3,
    // The tables lie back to back: (98 - 26) / 6 leaves room for 12 party views, (44 - 26) / 6 for
    // 3 enemy views. Both layouts start their view points at 26.
    PARTY_REFERENCE = 98, // of a party fighter's record; view n at + 6n
    PARTY_PROJECTION = 170,
    ENEMY_REFERENCE = 44,
    ENEMY_PROJECTION = 62,
    VIEW_POINT = 26,
    ENEMY_CALLS_VIEW = 68, // of an enemy's record: the party view (from 1) it calls for
    PORTRAIT_VIEW = 6,
    PORTRAIT_IDLE_VIEW = 7,
    PORTRAIT_APPLIES = 2,
    SIDE_ENEMY_BITS = 0xF0,
    MIN_SPEED = 1 << 8, // a glide's least speed: one step of progress a tick
};

int16_t at16(const uint8_t* record, int32_t offset) { return (int16_t)le16(record + offset); }

// The size of the record battle_fighter_data answered last.
int32_t last_record_bytes() {
    // The flag belongs to the latest lookup, so ask for the size before battle_fighter_data is
    // called for another fighter.
    return battle_fighter_cache.short_record ? BATTLE_FIGHTER_SHORT_BYTES : BATTLE_FIGHTER_LONG_BYTES;
}

// View n of a fighter's record of bytes bytes: y and z are stored negated. → false, with out
// untouched, when the view does not lie within the record.
bool view_of_record(const uint8_t* record, int32_t bytes, bool enemy, int32_t n, battle_view* out) {
    // Bounding n first keeps the multiplications below from overflowing on a wild view number; the
    // exact test follows them.
    if (n < 0 || n > bytes) return false;
    int32_t reference = (enemy ? ENEMY_REFERENCE : PARTY_REFERENCE) + 6 * n;
    int32_t point = VIEW_POINT + 6 * n;
    int32_t projection = (enemy ? ENEMY_PROJECTION : PARTY_PROJECTION) + 2 * n;
    // All three pieces must fit. Party view 6 has its point at 62, its reference at 134 and its
    // projection at 182, so the record needs at least 184 bytes.
    if (reference + 6 > bytes || point + 6 > bytes || projection + 2 > bytes) return false;
    *out = {};
    // The fields not set here stay zero from the clearing above, so a record's view has no parent
    // turn, offset or twist.
    out->vpx = at16(record, point);
    out->vpy = -at16(record, point + 2);
    out->vpz = -at16(record, point + 4);
    out->vrx = at16(record, reference);
    out->vry = -at16(record, reference + 2);
    out->vrz = -at16(record, reference + 4);
    out->projection = at16(record, projection);
    return true;
}

void apply_view(const battle_view* view, int32_t key) {
    gs_coordinate parent = {};
    gte_svector angles = {view->rx, view->ry, view->rz, 0};
    gte_rot_matrix(&angles, &parent.coord);
    parent.coord.t[0] = view->tx;
    parent.coord.t[1] = view->ty;
    parent.coord.t[2] = view->tz;
    // The library counts the twist in 4096ths of a degree, so twist holds whole degrees: 90
    // becomes 368640. The view point and reference are relative to parent.
    gs_ref_view ref = {view->vpx, view->vpy, view->vpz, view->vrx, view->vry, view->vrz, view->twist << 12, &parent};
    GsSetRefView2(&ref);
    // Without the layer the library still gets the view; only the projection is skipped.
    if (gfx_layer* layer = gfx_module.gfx_find_layer(key)) layer->save_view(layer, 1, view->projection);
}

void interp3(int32_t a0, int32_t a1, int32_t a2, int32_t b0, int32_t b1, int32_t b2, int32_t progress, int32_t* out0,
             int32_t* out1, int32_t* out2) {
    // The interpolation works on 16-bit triples, so each coordinate must fit in 16 bits or it is
    // cut here.
    int16_t from[3] = {(int16_t)a0, (int16_t)a1, (int16_t)a2};
    int16_t to[3] = {(int16_t)b0, (int16_t)b1, (int16_t)b2};
    int16_t v[3];
    battle_camera_interp(from, to, progress, v);
    *out0 = v[0], *out1 = v[1], *out2 = v[2];
}

// Each step is worked out afresh from the two end views and progress, not from the previous step,
// so rounding does not build up over a glide.
void glide_step(battle_camera* c) {
    const battle_view& a = c->from;
    const battle_view& b = c->target;
    battle_view& v = c->current;
    int32_t p = c->progress;
    interp3(a.vpx, a.vpy, a.vpz, b.vpx, b.vpy, b.vpz, p, &v.vpx, &v.vpy, &v.vpz);
    interp3(a.vrx, a.vry, a.vrz, b.vrx, b.vry, b.vrz, p, &v.vrx, &v.vry, &v.vrz);
    interp3(a.tx, a.ty, a.tz, b.tx, b.ty, b.tz, p, &v.tx, &v.ty, &v.tz);
    int16_t from[3] = {a.rx, a.ry, a.rz}, to[3] = {b.rx, b.ry, b.rz};
    int16_t angles[3];
    battle_camera_interp(from, to, p, angles);
    v.rx = angles[0], v.ry = angles[1], v.rz = angles[2];
    int32_t unused = 0;
    interp3(a.twist, a.projection, 0, b.twist, b.projection, 0, p, &v.twist, &v.projection, &unused);
}

void called(task_object* camera) {
    if (camera) camera->set_state(camera, METHOD_CALLED);
}

} // namespace

// The portrait view: the party fighter's view 6, or 7 in its second idle pose.
void battle_portrait_camera_setup(battle_portrait_camera* camera) {
    const uint8_t* record = battle_fighter_funcs.battle_fighter_data(camera->fighter);
    // With no viewport the portrait takes view 6.
    int32_t n = camera->viewport && camera->viewport->idle ? PORTRAIT_IDLE_VIEW : PORTRAIT_VIEW;
    if (!record || !view_of_record(record, last_record_bytes(), false, n, &camera->view)) {
        port_log("battle: the portrait's fighter %d has no view %d in a data record: no view", camera->fighter, n);
        // view_of_record leaves the view untouched on failure, so it is cleared here rather than
        // keeping an old one.
        camera->view = {};
    }
}

void battle_portrait_camera_apply(battle_portrait_camera* camera) { apply_view(&camera->view, BATTLE_PORTRAIT_LAYER); }

void battle_portrait_camera_task(task_object* task, void*) {
    auto* camera = (battle_portrait_camera*)task;
    switch (task->state) {
    case TASK_STATE_START:
        task->next_state(task);
        return;
    case 1:
        // Step 1 marks the setup as done. Until the layer exists this is tried again on each run.
        if (task->step != 1 && gfx_module.gfx_find_layer(BATTLE_PORTRAIT_LAYER)) {
            battle_portrait_camera_setup(camera);
            camera->apply_count = PORTRAIT_APPLIES;
            task->next_step(task);
        }
        if (camera->apply_count != 0) {
            battle_portrait_camera_apply(camera);
            camera->apply_count--;
        }
        return;
    default:
        return;
    }
}

battle_portrait_camera* battle_portrait_camera_new(int32_t fighter, battle_model_control* viewport) {
    auto* camera =
        (battle_portrait_camera*)task_create(battle_portrait_camera_task, (int32_t)sizeof(battle_portrait_camera), 0);
    camera->fighter = fighter;
    camera->viewport = viewport;
    return camera;
}

void battle_camera_task(task_object* task, void*) {
    auto* c = (battle_camera*)task;
    switch (task->state) {
    case TASK_STATE_START:
        c->progress = BATTLE_CAMERA_REST;
        task->next_state(task);
        return;
    case TASK_STATE_END:
        // The layer may already be gone when the camera ends, hence the lookup.
        if (gfx_layer* layer = gfx_module.gfx_find_layer(c->layer)) layer->save_view(layer, 0, 0);
        return;
    case METHOD_CALLED:
        task->set_state(task, 1);
        task->set_substate(task, SUB_FIRST);
        break;
    case 1:
        break;
    default:
        return;
    }
    // A camera at rest has left these two sub-states and does nothing until it is called again.
    if (task->substate != 1 && task->substate != 2) return;
    if (c->progress != BATTLE_CAMERA_REST) {
        c->progress += (c->speed >> 8) * gfx_module.gfx_frame_ticks();
        // The last step may overshoot, so the target is copied whole and the glide ends exactly on
        // it.
        if (c->progress > BATTLE_CAMERA_REST - 1) {
            c->progress = BATTLE_CAMERA_REST;
            c->current = c->target;
        } else {
            glide_step(c);
        }
    }
    apply_view(&c->current, c->layer);
    // The sub-state moves only at rest, from 1 to 2 and then to 3, so the final view is applied on
    // two runs.
    if (c->progress == BATTLE_CAMERA_REST) task->next_substate(task);
}

void battle_camera_set(task_object* camera, const battle_view* view) {
    if (!camera) return;
    auto* c = (battle_camera*)camera;
    // The view is copied, so passing the shared view is fine.
    c->current = *view;
    c->progress = BATTLE_CAMERA_REST;
    called(camera);
}

void battle_camera_glide(task_object* camera, const battle_view* from, const battle_view* to, int32_t frames) {
    if (!camera) return;
    auto* c = (battle_camera*)camera;
    if (frames <= 0) {
        // Only a script from the disc asks for this: a glide of no time is the jump itself.
        port_log("battle: a camera glide of %d frames is applied at once", frames);
        battle_camera_set(camera, to);
        return;
    }
    // Without a start view the glide leaves from wherever the camera is now, even in the middle of
    // another glide.
    c->from = from ? *from : c->current;
    c->target = *to;
    c->progress = 0;
    // The speed has 8 fraction bits, which the task drops: 30 frames give 34952, used as 136 steps
    // a tick.
    c->speed = 0x100000 / frames;
    if (c->speed < MIN_SPEED) {
        // Past 4,096 frames the step would be nothing and the glide would never end.
        port_log("battle: a camera glide of %d frames moves one step a tick", frames);
        c->speed = MIN_SPEED;
    }
    called(camera);
}

// The answer is never null: on failure it is the shared view as it last stood, and the camera is
// not woken.
battle_view* battle_camera_fighter_view(task_object* camera, int32_t side, int32_t n) {
    task_object* found = heap_objects.heap_objects_find(BATTLE_TASK_CLASS_SCENE, -1, -1);
    if (!found) return &battle_camera_shared_view;
    int32_t fighter = ((battle_scene*)found)->value(side);
    if (fighter == 0) return &battle_camera_shared_view;
    const uint8_t* record = battle_fighter_funcs.battle_fighter_data(fighter);
    if (!record) return &battle_camera_shared_view;
    if (!view_of_record(record, last_record_bytes(), (side & SIDE_ENEMY_BITS) != 0, n, &battle_camera_shared_view)) {
        // A view number from the disc's records that the fighter's record does not hold.
        port_log("battle: fighter %d has no camera view %d in its %d-byte record", fighter, n, last_record_bytes());
        return &battle_camera_shared_view;
    }
    // Waking the camera applies its own current view; the caller still has to hand the returned
    // one to set or glide.
    called(camera);
    return &battle_camera_shared_view;
}

battle_view* battle_camera_enemy_view(task_object* camera) {
    task_object* found = heap_objects.heap_objects_find(BATTLE_TASK_CLASS_SCENE, -1, -1);
    if (!found) return &battle_camera_shared_view;
    int32_t enemy = ((battle_scene*)found)->value(BATTLE_SIDE_ENEMY);
    if (enemy == 0) return &battle_camera_shared_view;
    const uint8_t* record = battle_fighter_funcs.battle_fighter_data(enemy);
    if (!record) return &battle_camera_shared_view;
    // The stored number counts from 1, so 1 asks for view 0, while 0 becomes -1, which
    // view_of_record refuses. It is read before the call looks up the party fighter's record.
    return battle_camera_fighter_view(camera, BATTLE_SIDE_PARTY, at16(record, ENEMY_CALLS_VIEW) - 1);
}

task_object* battle_camera_new(int32_t layer) {
    auto* c = (battle_camera*)task_create_registered(battle_camera_task, (int32_t)sizeof(battle_camera), 0,
                                                     BATTLE_TASK_CLASS_CAMERA);
    // Only the key is kept and the layer is looked up on each use, so the camera can be made
    // before its layer.
    c->layer = layer;
    c->set = battle_camera_set;
    c->glide = battle_camera_glide;
    c->enemy_view = battle_camera_enemy_view;
    c->fighter_view = battle_camera_fighter_view;
    return &c->task;
}
