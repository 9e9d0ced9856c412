// The transformation effect: the party fighter's model turns into its new form inside a
// changed arena, between two bands that wipe the textured model into its green outline and
// back, with sprite sets, a flash at which the new model takes the party's key, and the battle
// music again at its end. Not the handlers that start it, nor the models.
#include "src/fightstg/fightstg_80089CD8.h"

#include "src/fightstg/battle.h"
#include "src/fightstg/battle_arena_object.h"
#include "src/fightstg/battle_camera.h"
#include "src/fightstg/battle_effects.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/battle_status.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/records.h"
#include "src/main/sound.h"

namespace {

enum : int32_t {
    SOUND_BANK = 69,
    IMAGE_FILE = 2210,
    IMAGE_ENTRY = 5,
    IMAGE_X = 768,
    IMAGE_Y = 256,
    ARENA_MENU_FORM = 28, // flag 0
    ARENA_LEVEL_FORM = 31, // flag 1
    ARENA_FADE = 32,
    NEW_KEY = 1, // the new model waits hidden under it
    CAMERA_VIEW = 9,
    SEQUENCE_MENU_FORM = 13,
    SEQUENCE_LEVEL_FORM = 14,
    SPRITE_LEVEL = 1007,  // flag 1
    SPRITE_MENU_A = 1000, // flag 0
    SPRITE_MENU_B = 1001,
    SPRITE_MET = 1002,
    SPRITE_END_LEVEL = 1008,
    SPRITE_END_MENU = 1003,
    BAND_OPEN = 240, // the bands run between 0 and the screen's height
    FLASH_FRAMES = 32,
    WAIT_CHANGED = 180,
    WAIT_MET = 120,
    WAIT_DONE = 180,
    WAIT_END = 60,
    GLIDE_FRAMES = 60,
};
enum : uint32_t { CHANGE_SOUND = 0x41140000 };

// Sub-states of state 1.
enum : int32_t {
    SUB_ARENA = 0,
    SUB_ADD = 1,
    SUB_CENTRE = 2,
    SUB_BANDS_IN = 3,
    SUB_MET = 4,
    SUB_FLASH = 5,
    SUB_SWAP = 6,
    SUB_FLASH_OUT = 7,
    SUB_BANDS_OUT = 8,
    SUB_NEW_FORM = 9,
    SUB_SHOWN = 10,
    SUB_ARENA_BACK = 11,
    SUB_BACK_HOME = 12,
    SUB_PASS = 13,
    SUB_END = 14,
};

battle_model_control* party() { return battle_scene_find(BATTLE_SIDE_PARTY); }

void show_enemy(int32_t on) {
    if (battle_model_control* m = battle_scene_find(BATTLE_SIDE_ENEMY)) m->pass_a.on = on;
}

// The change of arena is over once the arena object no longer fades (or there is none).
bool arena_done(const battle_transformation* t) { return !t->arena || t->arena->state != BATTLE_ARENA_CHANGING; }

// View 9 of the party fighter at once; centred: moved with the model from its home to the
// middle.
void party_view(battle_transformation* t, bool centred) {
    battle_view* view = battle_camera_fighter_view(t->camera, BATTLE_SIDE_PARTY, CAMERA_VIEW);
    const battle_model_control* m = party();
    if (centred && m) {
        view->vpz -= m->home_position[2];
        view->vrz -= m->home_position[2];
    }
    battle_camera_set(t->camera, view);
}

void to_the_middle(battle_model_control* m) {
    m->position[0] = 0;
    m->position[1] = m->home_position[1];
    m->position[2] = 0;
    m->rotation[0] = 0;
    m->rotation[1] = BATTLE_HALF_TURN;
    m->rotation[2] = 0;
}

void sprites(battle_transformation* t, int32_t key) {
    const battle_model_control* m = party();
    const int16_t none[3] = {0, 0, 0};
    task_object** places = task_places(&t->task);
    for (int32_t i = 1; i < BATTLE_TRANSFORMATION_PLACES; i++) {
        if (places[i]) continue;
        places[i] = fightstg_80089BE4(key, m ? m->position : none);
        return;
    }
}

// Each band bounds its layer's clip: the textured pass keeps the rows above the band line, the
// outline pass the rows below it, so the one wipes into the other as the bands move.
void apply_bands(const battle_transformation* t) {
    if (gfx_layer* layer = gfx_module.gfx_find_layer(BATTLE_MODEL_LAYER)) {
        // An empty clip lies below the screen: one of height 0 at the top still holds its first row.
        layer->set_clip_pos(layer, layer->env.clip.x, t->band_model ? 0 : BAND_OPEN);
        layer->set_clip_size(layer, layer->env.clip.w, t->band_model);
    }
    if (gfx_layer* layer = gfx_module.gfx_find_layer(BATTLE_OUTLINE_LAYER)) {
        layer->set_clip_pos(layer, layer->env.clip.x, BAND_OPEN - t->band_outline);
        layer->set_clip_size(layer, layer->env.clip.w, t->band_outline);
    }
}

// Moves the bands by twice the frame time toward their targets; → true once both are there.
bool move_bands(battle_transformation* t, int32_t model_target, int32_t outline_target) {
    int32_t d = 2 * gfx_module.gfx_frame_ticks();
    auto toward = [d](int32_t& v, int32_t target) {
        if (v < target) v = v + d > target ? target : v + d;
        else if (v > target) v = v - d < target ? target : v - d;
    };
    toward(t->band_model, model_target);
    toward(t->band_outline, outline_target);
    apply_bands(t);
    return t->band_model == model_target && t->band_outline == outline_target;
}

bool wait(task_object* task, int32_t units) {
    task->counter += gfx_module.gfx_frame_ticks();
    return task->counter >= units;
}

void set_up(battle_transformation* t) {
    task_object* task = &t->task;
    switch (task->step) {
    case 0:
        sound_module.sound_load_bank(SOUND_BANK);
        task->next_step(task);
        return;
    case 1:
        if (sound_module.sound_busy()) return;
        t->scene = heap_objects.heap_objects_find(BATTLE_TASK_CLASS_SCENE, -1, -1);
        t->camera = heap_objects.heap_objects_find(BATTLE_TASK_CLASS_CAMERA, -1, -1);
        t->arena = heap_objects.heap_objects_find(BATTLE_TASK_CLASS_ARENA, -1, -1);
        cdload_module.cdload_request(battle_model_file(t->species));
        if (const battle_model_control* m = party()) t->kept_idle = m->idle;
        task->next_step(task);
        return;
    case 2:
        if (cdload_module.cdload_pending(battle_model_file(t->species))) return;
        cdload_module.cdload_request(IMAGE_FILE);
        task->next_step(task);
        return;
    default:
        if (cdload_module.cdload_pending(IMAGE_FILE)) return;
        if (const uint8_t* image = cdload_module.cdload_get_entry(IMAGE_FILE << 16 | IMAGE_ENTRY)) {
            tim_init(&t->tim);
            tim_set_image_pos(IMAGE_X, IMAGE_Y);
            tim_upload(image);
        }
        task->next_state(task);
        return;
    }
}

void run(battle_transformation* t) {
    task_object* task = &t->task;
    task_object** places = task_places(task);
    battle_model_control* m = party();
    switch (task->substate) {
    case SUB_ARENA:
        if (t->arena) battle_set_change(t->arena, t->flag ? ARENA_LEVEL_FORM : ARENA_MENU_FORM, ARENA_FADE, ARENA_FADE);
        task->next_substate(task);
        return;
    case SUB_ADD:
        if (task->step == 0) {
            if (!arena_done(t)) return;
            sound_module.sound_play(CHANGE_SOUND);
            battle_scene_add(NEW_KEY, t->species, 0);
            task->next_step(task);
        }
        if (wait(task, WAIT_CHANGED)) task->next_substate(task);
        return;
    case SUB_CENTRE:
        party_view(t, true);
        if (m) {
            to_the_middle(m);
            m->pass_b = {1, BATTLE_OUTLINE_LAYER, 1};
            m->requested = t->flag ? SEQUENCE_LEVEL_FORM : SEQUENCE_MENU_FORM;
        }
        // The outline comes on behind its band, not over the whole textured model.
        apply_bands(t);
        show_enemy(0);
        if (t->flag) {
            sprites(t, SPRITE_LEVEL);
        } else {
            sprites(t, SPRITE_MENU_A);
            sprites(t, SPRITE_MENU_B);
        }
        task->next_substate(task);
        return;
    case SUB_BANDS_IN:
        if (!move_bands(t, 0, BAND_OPEN)) return;
        sprites(t, SPRITE_MET);
        task->next_substate(task);
        return;
    case SUB_MET:
        if (wait(task, WAIT_MET)) task->next_substate(task);
        return;
    case SUB_FLASH:
        if (task->step == 0) {
            places[0] = &battle_flash_new(FLASH_FRAMES)->task;
            task->next_step(task);
            return;
        }
        if (places[0] && ((battle_flash*)places[0])->level < BATTLE_FLASH_FULL) return;
        task->next_substate(task);
        return;
    case SUB_SWAP:
        battle_scene_rekey(NEW_KEY, BATTLE_SIDE_PARTY);
        battle_scene_place(BATTLE_SIDE_PARTY);
        if ((m = party())) {
            m->pass_a = {1, BATTLE_MODEL_LAYER, 0};
            m->pass_b = {1, BATTLE_OUTLINE_LAYER, 1};
            to_the_middle(m);
        }
        party_view(t, true);
        task->next_substate(task);
        return;
    case SUB_FLASH_OUT:
        if (task->step == 0) {
            if (places[0]) battle_flash_out((battle_flash*)places[0], FLASH_FRAMES);
            task->next_step(task);
            return;
        }
        if (!places[0]) task->next_substate(task);
        return;
    case SUB_BANDS_OUT:
        if (!move_bands(t, BAND_OPEN, 0)) return;
        if (m) m->pass_b.on = 0;
        sprites(t, t->flag ? SPRITE_END_LEVEL : SPRITE_END_MENU);
        task->next_substate(task);
        return;
    case SUB_NEW_FORM:
        if (m) m->requested = SEQUENCE_MENU_FORM;
        task->next_substate(task);
        return;
    case SUB_SHOWN:
        if (wait(task, WAIT_DONE)) task->next_substate(task);
        return;
    case SUB_ARENA_BACK:
        if (t->arena) battle_set_change(t->arena, records_state.arena_id, ARENA_FADE, ARENA_FADE);
        task->next_substate(task);
        return;
    case SUB_BACK_HOME:
        if (!arena_done(t)) return;
        battle_scene_place(BATTLE_SIDE_PARTY);
        party_view(t, false);
        task->next_substate(task);
        return;
    case SUB_PASS:
        task->next_substate(task);
        return;
    default:
        if (task->step == 0) {
            show_enemy(1);
            if (m) m->requested = t->flag == 0 && t->kept_idle ? 2 : 1;
            battle_camera_glide(t->camera, nullptr, battle_camera_enemy_view(t->camera), GLIDE_FRAMES);
            sound_module.sound_play((uint32_t)records_state.battle_music);
            task->next_step(task);
        }
        if (wait(task, WAIT_END)) task->set_state(task, TASK_STATE_END);
        return;
    }
}

} // namespace

void fightstg_80089CD8(task_object* task, void*) {
    auto* t = (battle_transformation*)task;
    if (task->state == 0) set_up(t);
    else if (task->state == 1) run(t);
}

task_object* battle_effect_new(int32_t species, int32_t flag) {
    auto* t = (battle_transformation*)task_create(fightstg_80089CD8, (int32_t)sizeof(battle_transformation),
                                                  BATTLE_TRANSFORMATION_PLACES * (int32_t)TASK_PLACE_SIZE);
    t->species = species;
    t->flag = flag;
    t->band_model = BAND_OPEN;
    t->band_outline = 0;
    return &t->task;
}
