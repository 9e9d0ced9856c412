// The battle viewer's set-up and main task: the screen, the music and the images, the battle's
// resident tasks and the pair of fighters of the scene parameter; then the pages and the buttons
// that try the battle's presentation, the battle clock's mode and the display offset.
#include "src/wfightts/wfightts_800A67B8.h"

#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_arena.h"
#include "src/fightstg/battle_arena_object.h"
#include "src/fightstg/battle_camera.h"
#include "src/fightstg/battle_menu.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/battle_screen.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/fightstg_8009E53C.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/wfightts/wfightts_800A7A90.h"

namespace {

enum : int32_t {
    TOP_LIST = 5, // layer 0x1006's call list
    SCENE_LAYER = 0x1001,
    ARENA_FADE = 60,
    GLIDE_FRAMES = 60,
    // The pad actions of the display offset.
    ACTION_RESET = 3,
    ACTION_UP = 4,
    ACTION_RIGHT = 5,
    ACTION_DOWN = 6,
    ACTION_LEFT = 7,
    ACTION_MOVE = 9,
    DISPLAY_STEP = 10,
    DISPLAY_W = 320,
    DISPLAY_H = 240,
    // What the buttons with no page open start.
    ENTRANCE_SPECIES = 148,
    TRANSFORM_SPECIES = 59,
    HIT_SCRIPT = 18, // page 5's script that plays the hit reaction instead
    HIT_REACTION = 1,
    SCRIPT_EFFECT = -1,
    SCRIPT_SOUND = 57,
};

const int32_t script_outcomes[4] = {3, 3, 3, 2};

task_object* (*const page_constructors[VIEWER_PAGES])(wfightts_main_record* main) = {
    wfightts_800A7FCC, wfightts_800A8438, wfightts_800A8760, wfightts_800A8CE8, wfightts_800A931C,
};

task_object*& place(task_object* task, int32_t n) { return task_places(task)[n]; }

uint16_t pressed() { return pad_state.pad_pressed(0); }

void camera_normal_view(task_object* task) {
    task_object* camera = place(task, VIEWER_PLACE_CAMERA);
    if (camera) battle_camera_set(camera, battle_camera_enemy_view(camera));
}

void setup(task_object* task) {
    auto* main = (wfightts_main_record*)task;
    switch (task->substate) {
    case 0:
        cdload_module.cdload_flush();
        wfightts_800A67B8();
        task->next_substate(task);
        return;
    case 1:
        if (task->step == 0) {
            sound_module.sound_load_bank(VIEWER_MUSIC_BANK);
            task->next_step(task);
        }
        if (sound_module.sound_busy() != 0) return;
        sound_module.sound_play(VIEWER_MUSIC);
        records_state.battle_music = VIEWER_MUSIC;
        task->next_substate(task);
        return;
    case 2:
        wfightts_800A6A28();
        task->next_substate(task);
        return;
    default: break;
    }
    if (task->step == 0) {
        place(task, VIEWER_PLACE_MENU) = &battle_menu_new()->task;
        place(task, VIEWER_PLACE_CAMERA) = battle_camera_new(SCENE_LAYER);
        place(task, VIEWER_PLACE_ARENA) = battle_object_new(records_state.arena_id, ARENA_FADE);
        place(task, VIEWER_PLACE_SCENE) = battle_scene_new();
        place(task, VIEWER_PLACE_LIGHTS) = battle_lights_new(SCENE_LAYER);
        task->next_step(task);
        return;
    }
    const int16_t* pair = wfightts_fighter_pair(gamestate_data.funcs.gamestate_scene_param());
    battle_scene_add(BATTLE_SIDE_PARTY, pair[0], 1);
    battle_scene_place(BATTLE_SIDE_PARTY);
    battle_scene_add(BATTLE_SIDE_ENEMY, pair[1], 1);
    battle_scene_place(BATTLE_SIDE_ENEMY);
    camera_normal_view(task);
    battle_menu_call(BATTLE_MENU_CLOSE);
    main->page = 1;
    task->next_state(task);
}

// The answer of the page that has ended by itself.
void apply_answer(task_object* task) {
    auto* main = (wfightts_main_record*)task;
    int32_t side = main->side, value = main->value;
    switch (main->kind) {
    case 1:
        battle_scene_add(side, value, 1);
        battle_scene_place(side);
        camera_normal_view(task);
        break;
    case 2:
        if (task_object* camera = place(task, VIEWER_PLACE_CAMERA))
            battle_camera_glide(camera, nullptr, battle_camera_fighter_view(camera, side, value), GLIDE_FRAMES);
        break;
    case 3:
        records_state.arena_id = value;
        if (auto* arena = (battle_arena*)place(task, VIEWER_PLACE_ARENA)) arena->change(&arena->task, value, ARENA_FADE, ARENA_FADE);
        break;
    case 4:
        if (battle_model_control* model = battle_scene_find(side)) model->requested = value;
        break;
    case 5: {
        // One try at a time: the place's task is only ever replaced once it has ended.
        if (place(task, VIEWER_PLACE_TRY)) {
            port_log("battle: the viewer's script %d is not started: the last one still plays", value);
            break;
        }
        if (value == HIT_SCRIPT) {
            place(task, VIEWER_PLACE_TRY) = battle_scene_task_new(HIT_REACTION);
            break;
        }
        battle_anim_task* anim = battle_anim_new();
        anim->enemy_flag = side != BATTLE_SIDE_PARTY;
        anim->script = value;
        for (int32_t k = 0; k < 4; k++) anim->outcomes[k] = script_outcomes[k];
        anim->effect_index = SCRIPT_EFFECT;
        anim->sound_effect = SCRIPT_SOUND;
        place(task, VIEWER_PLACE_TRY) = &anim->task;
        break;
    }
    default: break;
    }
    main->kind = VIEWER_NO_ANSWER;
}

// A page open: created on its first frame; L1 and R1 go to the next and the previous page; once
// it has ended by itself its answer is applied and no page is open.
void page_step(task_object* task) {
    auto* main = (wfightts_main_record*)task;
    int32_t p = task->substate;
    task_object*& page = place(task, VIEWER_PLACE_PAGES + p - 1);
    if (task->step == 0) {
        if (page) return; // the page's last visit is still ending
        main->page = p;
        main->kind = VIEWER_NO_ANSWER;
        page = page_constructors[p - 1](main);
        task->next_step(task);
        return;
    }
    if (!page) {
        apply_answer(task);
        task->set_substate(task, 0);
        return;
    }
    uint16_t b = pressed();
    if (b & PAD_L1) {
        page->set_state(page, TASK_STATE_END);
        task->set_substate(task, p % VIEWER_PAGES + 1);
    } else if (b & PAD_R1) {
        page->set_state(page, TASK_STATE_END);
        task->set_substate(task, (p + VIEWER_PAGES - 2) % VIEWER_PAGES + 1);
    }
}

// No page open: the buttons start what they try when nothing else plays.
void buttons_step(task_object* task) {
    auto* main = (wfightts_main_record*)task;
    if (task->step == 0) {
        battle_menu_call(BATTLE_MENU_CLOSE);
        task->next_step(task);
    }
    uint16_t b = pressed();
    task_object*& tried = place(task, VIEWER_PLACE_TRY);
    // Each button is read on its own: Circle with a shoulder button reopens the page and starts
    // the try; of the shoulder buttons the first starts its try and the others find it running.
    if (b & PAD_CIRCLE) task->set_substate(task, main->page);
    if ((b & PAD_R1) && !tried) tried = &battle_music_new(ENTRANCE_SPECIES, 0, 0)->task;
    if ((b & PAD_R2) && !tried) tried = battle_effect_new(TRANSFORM_SPECIES, 0);
    if ((b & PAD_L2) && !tried) tried = battle_anim2_new();
}

void clock_step() {
    if (!(pressed() & PAD_SELECT)) return;
    int32_t mode = battle_clock_mode;
    int32_t next = mode >= BATTLE_CLOCK_NORMAL && mode < BATTLE_CLOCK_DOUBLE ? mode + 1 : BATTLE_CLOCK_NORMAL;
    battle_clock_funcs.battle_clock_set_mode(next);
}

void display_step() {
    int32_t* offset = wfightts_display_offset;
    if (!pad_action_held(ACTION_MOVE)) {
        gfx_module.gfx_set_display_area(0, 0, DISPLAY_W, DISPLAY_H);
        return;
    }
    if (pad_action_pressed(ACTION_LEFT)) offset[0] -= DISPLAY_STEP;
    if (pad_action_pressed(ACTION_RIGHT)) offset[0] += DISPLAY_STEP;
    if (pad_action_pressed(ACTION_UP)) offset[1] -= DISPLAY_STEP;
    if (pad_action_pressed(ACTION_DOWN)) offset[1] += DISPLAY_STEP;
    if (pad_action_pressed(ACTION_RESET)) offset[0] = offset[1] = 0;
    gfx_module.gfx_set_display_area(offset[0], offset[1], DISPLAY_W, DISPLAY_H);
}

} // namespace

GAME_DATA(wfightts) int16_t wfightts_fighter_pairs[VIEWER_PAIRS][2] = {
    {378, 441}, {366, 115}, {259, 202}, {366, 436}, {145, 197}, {31, 137}, {151, 108},
};
GAME_BSS(wfightts) int32_t wfightts_display_offset[2];

const int16_t* wfightts_fighter_pair(int32_t param) {
    if (param < 0 || param >= VIEWER_PAIRS) {
        port_log("battle: the viewer has no fighter pair %d; pair 0 is shown", param);
        param = 0;
    }
    return wfightts_fighter_pairs[param];
}

void wfightts_800A67B8() { battle_screen_build(TOP_LIST); }

void wfightts_800A6A28() {
    tim_object tim;
    tim_object* previous = tim_module;
    tim_init(&tim);
    tim_make_current(previous);
    for (int32_t n = 0; n < BATTLE_IMAGES; n++) battle_image_upload(&tim, n);
    battle_images_free();
}

void wfightts_main_task(task_object* task, void*) {
    switch (task->state) {
    case 0: setup(task); return;
    case 1: break;
    default: return;
    }
    if (task->substate == 0) buttons_step(task);
    else page_step(task);
    clock_step();
    display_step();
}

task_object* wfightts_800A7A60() {
    task_object* task = task_create_registered(wfightts_main_task, (int32_t)sizeof(wfightts_main_record),
                                               VIEWER_PLACES * (int32_t)TASK_PLACE_SIZE, 0);
    auto* main = (wfightts_main_record*)task;
    main->kind = VIEWER_NO_ANSWER;
    return task;
}
