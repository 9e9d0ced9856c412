// The battle scene: the registered task that keeps the fighters' models in four places by key
// and its methods (find, add, remove, re-key, place at the side's start, pose), and the party
// fighter's hit reaction. Not the models themselves, nor the entrances that swap them.
#include "src/fightstg/fightstg_80087BB0.h"

#include "runtime/core/bytes.h"
#include "runtime/core/log.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_camera.h"
#include "src/fightstg/battle_effects.h"
#include "src/fightstg/battle_model.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/fightstg_8009E994.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/sound.h"

namespace {

enum : int32_t {
    RECORD_DISTANCE = 16, // i16 of a file-460 record: the fighter's distance from the middle
    RECORD_HEIGHT = 24,   // i16: its height above the ground
    REACTION_PLACES = 2,  // 0 the sprite set, 1 the animation script
    REACTION_SPRITE = 51,
    REACTION_DELAY = 10, // time units before the reaction's script starts
};
enum : uint32_t { REACTION_SOUND = 0x800429BF };

// Where each model place's texture goes in video memory (the y base is 0): 64 columns per place,
// the four filling the columns right of the arena's texture at x 640 to the end of video memory;
// nothing gives the places otherwise.
const int32_t place_texture_x[BATTLE_SCENE_PLACES] = {768, 832, 896, 960};
enum : int32_t { PLACE_TEXTURE_W = 64, PLACE_TEXTURE_H = 256 };

battle_scene* registered_scene() {
    return (battle_scene*)heap_objects.heap_objects_find(BATTLE_TASK_CLASS_SCENE, -1, -1);
}

task_object** child_places(battle_scene* scene) { return task_places(&scene->task); }

int32_t place_of(battle_scene* scene, int32_t key) {
    for (int32_t i = 0; i < BATTLE_SCENE_PLACES; i++)
        if (scene->places[i].used && scene->places[i].key == key) return i;
    return -1;
}

} // namespace

void fightstg_80087BB0(task_object*, void*) {}

int32_t fightstg_80087BF8(int32_t key) {
    battle_scene* scene = registered_scene();
    return scene ? place_of(scene, key) : -1;
}

int32_t fightstg_80087C3C() {
    battle_scene* scene = registered_scene();
    if (!scene) return -1;
    for (int32_t i = 0; i < BATTLE_SCENE_PLACES; i++)
        if (!scene->places[i].used) return i;
    return -1;
}

void battle_scene_remove(int32_t key) {
    battle_scene* scene = registered_scene();
    if (!scene) return;
    int32_t i = place_of(scene, key);
    if (i < 0) return;
    task_object** places = child_places(scene);
    if (task_object* model = places[i]) {
        model->set_state(model, TASK_STATE_END);
        // A model still ending in the spare place goes at once, so that none is left unrun.
        if (places[i + BATTLE_SCENE_PLACES]) heap_objects.task_kill(places[i + BATTLE_SCENE_PLACES]);
        places[i + BATTLE_SCENE_PLACES] = model;
        places[i] = nullptr;
    }
    scene->places[i] = {};
}

void battle_scene_add(int32_t key, int32_t species, int32_t visible) {
    battle_scene* scene = registered_scene();
    if (!scene) return;
    battle_scene_remove(key);
    int32_t i = fightstg_80087C3C();
    if (i < 0) return;
    const uint8_t* record = battle_fighter_funcs.battle_fighter_data(species);
    if (!record) return;
    battle_model_control* m = &scene->places[i];
    *m = {};
    m->used = 1;
    m->key = key;
    m->requested = 1;
    m->attachment = species;
    m->pass_a = {visible, BATTLE_MODEL_LAYER, 0};
    // Made safe: a texture too big for its place would overwrite the next place's or the
    // pictures below it, so its fighter goes without a model.
    int32_t w = 0, h = 0;
    if (battle_model_texture_size(le32(record), &w, &h) && (w > PLACE_TEXTURE_W || h > PLACE_TEXTURE_H)) {
        port_log("battle: species %d: its model's texture is %d x %d, more than a model place's %d x %d: not drawn",
                 species, w, h, (int32_t)PLACE_TEXTURE_W, (int32_t)PLACE_TEXTURE_H);
        child_places(scene)[i] = nullptr;
        return;
    }
    battle_model* model = battle_model_new_fighter(le32(record), le32(record + 4), place_texture_x[i], m);
    // A model whose file is not in is no model: the place stays without one.
    child_places(scene)[i] = model ? &model->task : nullptr;
}

battle_model_control* battle_scene_find(int32_t key) {
    battle_scene* scene = registered_scene();
    if (!scene) return nullptr;
    int32_t i = place_of(scene, key);
    return i < 0 ? nullptr : &scene->places[i];
}

void battle_scene_rekey(int32_t key_a, int32_t key_b) {
    battle_scene_remove(key_b);
    if (battle_model_control* m = battle_scene_find(key_a)) m->key = key_b;
}

int32_t battle_scene_value(int32_t key) {
    battle_model_control* m = battle_scene_find(key);
    return m ? m->attachment : 0;
}

int32_t battle_model_file(int32_t species) {
    const uint8_t* record = battle_fighter_funcs.battle_fighter_data(species);
    return record ? (int32_t)(le32(record) >> 16) : 0;
}

void battle_scene_place(int32_t key) {
    battle_model_control* m = battle_scene_find(key);
    if (!m) return;
    const uint8_t* record = battle_fighter_funcs.battle_fighter_data(m->attachment);
    if (!record) return;
    int32_t distance = (int16_t)le16(record + RECORD_DISTANCE);
    int16_t position[3] = {0, (int16_t)-(int16_t)le16(record + RECORD_HEIGHT), 0};
    int16_t rotation[3] = {0, 0, 0};
    if (key > 15) {
        position[2] = (int16_t)(distance + BATTLE_SCENE_DISTANCE);
    } else {
        position[2] = (int16_t)(-distance - BATTLE_SCENE_DISTANCE);
        rotation[1] = BATTLE_HALF_TURN;
    }
    for (int32_t k = 0; k < 3; k++) {
        m->position[k] = m->home_position[k] = position[k];
        m->rotation[k] = m->home_rotation[k] = rotation[k];
    }
}

void battle_scene_pose(task_object* scene, int32_t key, int32_t pose) {
    if (!scene) return;
    auto* s = (battle_scene*)scene;
    int32_t i = place_of(s, key);
    if (i >= 0) s->places[i].idle = pose;
}

task_object* battle_scene_new() {
    auto* scene = (battle_scene*)task_create_registered(fightstg_80087BB0, (int32_t)sizeof(battle_scene),
                                                        BATTLE_SCENE_CHILD_PLACES * (int32_t)TASK_PLACE_SIZE,
                                                        BATTLE_TASK_CLASS_SCENE);
    for (battle_model_control& m : scene->places) m = {};
    scene->remove = battle_scene_remove;
    scene->add = battle_scene_add;
    scene->find = battle_scene_find;
    scene->rekey = battle_scene_rekey;
    scene->value = battle_scene_value;
    scene->place = battle_scene_place;
    scene->pose = battle_scene_pose;
    return &scene->task;
}

void fightstg_800880F0(task_object* task, void*) {
    auto* r = (battle_hit_reaction*)task;
    task_object** places = task_places(task);
    switch (task->state) {
    case 0: {
        uint32_t image = 0, second = 0;
        int16_t at[3];
        if (task->substate == 0) {
            task_object* camera = heap_objects.heap_objects_find(BATTLE_TASK_CLASS_CAMERA, -1, -1);
            battle_camera_set(camera, battle_camera_enemy_view(camera));
            task->next_substate(task);
        }
        fightstg_80089978(REACTION_SPRITE, &image, &second, at);
        if (image && cdload_module.cdload_pending((int32_t)(image >> 16))) return;
        const battle_model_control* party = battle_scene_find(BATTLE_SIDE_PARTY);
        const int16_t none[3] = {0, 0, 0};
        places[0] = fightstg_80089BE4(REACTION_SPRITE, party ? party->position : none);
        sound_module.sound_play(REACTION_SOUND);
        task->set_state(task, 1);
        return;
    }
    case 1:
        if (task->substate == 0) {
            task->counter += gfx_module.gfx_frame_ticks();
            if (task->counter < REACTION_DELAY) return;
            battle_anim_task* anim = battle_anim_new();
            anim->enemy_flag = 0;
            anim->script = r->reaction + 1;
            places[1] = &anim->task;
            task->next_substate(task);
            return;
        }
        if (!places[1]) task->set_state(task, TASK_STATE_END);
        return;
    default: return;
    }
}

task_object* battle_scene_task_new(int32_t reaction) {
    auto* r = (battle_hit_reaction*)task_create(fightstg_800880F0, (int32_t)sizeof(battle_hit_reaction),
                                                REACTION_PLACES * (int32_t)TASK_PLACE_SIZE);
    r->reaction = reaction;
    return &r->task;
}
