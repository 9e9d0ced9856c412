// The battle's lighting task (registered class 19): it sets three flat lights and the ambient
// colour every frame, blending to a new set when asked, and keeps its layer's 3D lighting on
// while it lives. Not the arena that asks for its light sets.
#include "src/fightstg/fightstg_8008AAF0.h"

#include <algorithm>

#include "runtime/psyq/gte_lib.h"
#include "src/fightstg/battle_scene.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"

namespace {

int32_t mix(int32_t from, int32_t to, int32_t progress) {
    return from + (int32_t)((int64_t)(to - from) * progress / BATTLE_LIGHT_FULL);
}

void blend_step(battle_lights* l) {
    if (l->progress >= BATTLE_LIGHT_FULL) return;
    l->progress += l->step * gfx_module.gfx_frame_ticks();
    if (l->progress > BATTLE_LIGHT_FULL) l->progress = BATTLE_LIGHT_FULL;
    for (int32_t i = 0; i < BATTLE_LIGHTS; i++) {
        const gs_flat_light& a = l->from.lights[i];
        const gs_flat_light& b = l->to.lights[i];
        gs_flat_light& c = l->current.lights[i];
        c.vx = mix(a.vx, b.vx, l->progress);
        c.vy = mix(a.vy, b.vy, l->progress);
        c.vz = mix(a.vz, b.vz, l->progress);
        c.r = (uint8_t)mix(a.r, b.r, l->progress);
        c.g = (uint8_t)mix(a.g, b.g, l->progress);
        c.b = (uint8_t)mix(a.b, b.b, l->progress);
    }
    for (int32_t k = 0; k < 3; k++) l->current.ambient[k] = mix(l->from.ambient[k], l->to.ambient[k], l->progress);
}

void lighting(battle_lights* l, int32_t on) {
    if (gfx_layer* layer = gfx_module.gfx_find_layer(l->layer)) layer->save_light(layer, on);
}

} // namespace

void fightstg_8008AAF0(task_object* task, void*) {
    auto* l = (battle_lights*)task;
    if (task->state == TASK_STATE_END) {
        lighting(l, 0);
        return;
    }
    if (task->state == 0) task->next_state(task);
    blend_step(l);
    GsSetLightMode(0);
    for (int32_t i = 0; i < BATTLE_LIGHTS; i++) GsSetFlatLight(i, &l->current.lights[i]);
    SetBackColor(l->current.ambient[0], l->current.ambient[1], l->current.ambient[2]);
    lighting(l, 1);
}

void fightstg_8008AE9C(battle_lights* l, const battle_light_set* set) {
    l->to = *set;
    l->current = *set;
    l->progress = BATTLE_LIGHT_FULL;
}

void fightstg_8008AF10(battle_lights* l, const battle_light_set* set, int32_t n) {
    // Changed from the console, which divided by n as given: 0 or fewer steps set the lights at once.
    if (n <= 0) {
        fightstg_8008AE9C(l, set);
        return;
    }
    l->from = l->current;
    l->to = *set;
    l->progress = 0;
    // Changed from the console, whose step of a blend over more than BATTLE_LIGHT_FULL steps was
    // 0, so that the blend never finished: it moves at least one unit a tick.
    l->step = std::max(1, BATTLE_LIGHT_FULL / n);
}

const battle_light_set* fightstg_8008B06C(battle_lights*, int32_t n) {
    const uint8_t* table = cdload_module.cdload_load_file(BATTLE_LIGHT_FILE);
    uint32_t bytes = cdload_file_bytes(BATTLE_LIGHT_FILE);
    if (!table || n < 0 || (uint64_t)n * BATTLE_LIGHT_RECORD_BYTES + BATTLE_LIGHT_RECORD_BYTES > bytes) return nullptr;
    return (const battle_light_set*)(table + n * BATTLE_LIGHT_RECORD_BYTES + BATTLE_LIGHT_SET_AT);
}

task_object* battle_lights_new(int32_t key) {
    auto* l = (battle_lights*)task_create_registered(fightstg_8008AAF0, (int32_t)sizeof(battle_lights), 0,
                                                     BATTLE_TASK_CLASS_LIGHTS);
    l->layer = key;
    l->progress = BATTLE_LIGHT_FULL;
    l->set = fightstg_8008AE9C;
    l->blend = fightstg_8008AF10;
    l->lookup = fightstg_8008B06C;
    return &l->task;
}
