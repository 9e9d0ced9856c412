// The battle scene and what the battle starts of it: the scene object with the fighters' models,
// the entrances, the hit reaction, the transformation, the lights, a side's attack flow and the
// texture animation of a fighter's model.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    BATTLE_TASK_CLASS_SCENE = 20,
    BATTLE_MODEL_TRANSFORMED = 13, // the sequence a model plays once it has taken a new form
    BATTLE_TASK_CLASS_LIGHTS = 19,
    BATTLE_SCENE_PLACES = 4, // model places; a replaced model ends in child place 4 to 7
    BATTLE_SCENE_CHILD_PLACES = 8,
    BATTLE_MODEL_LAYER = 0x1004,   // the fighters' textured pass
    BATTLE_OUTLINE_LAYER = 0x1003, // their outline pass
    BATTLE_SCENE_DISTANCE = 5120,  // of a side's start from its record's distance
    BATTLE_HALF_TURN = 2048,
};

// The record through which an owner steers a model: a fighter's model place in the scene.
struct battle_model_pass {
    int32_t on;
    int32_t layer; // a drawing layer key
    int32_t style; // 0 textured, else a green outline
};
struct battle_model_control {
    int32_t used;
    int32_t key; // the side code 0 or 16 of a current fighter
    int32_t requested; // the sequence to play, from 1
    int32_t restart;
    int32_t finished;
    int32_t attachment;
    int32_t idle; // 0 or 1: which idle pose
    int16_t position[3];
    int16_t rotation[3];
    int16_t home_position[3]; // where battle_scene_place put the model
    int16_t home_rotation[3];
    battle_model_pass pass_a, pass_b;
};
static_assert(offsetof(battle_model_control, position) == 28);
static_assert(offsetof(battle_model_control, home_position) == 40);
static_assert(offsetof(battle_model_control, pass_a) == 52);
static_assert(sizeof(battle_model_control) == 76);

// An entrance: brings a species' model onto the scene for a side; `entered` turns non-zero
// once the new model has replaced the old one.
struct battle_entrance {
    task_object task;
    int32_t entered;
    int32_t species;
    int32_t side; // 0 or 16
    int32_t weak;
    task_object* scene;
    task_object* camera;
    task_object* arena;
};
enum : int32_t { BATTLE_ENTRANCE_PLACES = 3 };

// The registered class-20 scene: four model places, each the record that steers the model in
// the child place of the same number, and its seven methods in the game's order.
struct battle_scene {
    task_object task;
    battle_model_control places[BATTLE_SCENE_PLACES];
    void (*remove)(int32_t key);
    void (*add)(int32_t key, int32_t species, int32_t visible);
    battle_model_control* (*find)(int32_t key);
    void (*rekey)(int32_t key_a, int32_t key_b);
    int32_t (*value)(int32_t key);
    void (*place)(int32_t key);
    void (*pose)(task_object* scene, int32_t key, int32_t pose);
};

// The registered class-20 scene that holds the fighters' models.
task_object* battle_scene_new();
void fightstg_80087BB0(task_object* task, void* work);
// The model place index of a key (0 to 3), or -1.
int32_t fightstg_80087BF8(int32_t key);
// The number of leading used places (0 to 3), or -1 when all four are used.
int32_t fightstg_80087C3C();
// Ends the model of a key and frees its place.
void battle_scene_remove(int32_t key);
// Adds the model of a species for a key (0 the party, 16 the enemy; the animation scripts also
// use 1, 2, 17 and 18), shown or hidden.
void battle_scene_add(int32_t key, int32_t species, int32_t visible);
// The model place record of a key, or null.
battle_model_control* battle_scene_find(int32_t key);
// Ends the model of key_b and gives the model of key_a the key key_b.
void battle_scene_rekey(int32_t key_a, int32_t key_b);
// The species of the model of a key; 0 when there is none.
int32_t battle_scene_value(int32_t key);
// The file of a species' model: the high half of its file-460 record's first word; 0 when file
// 460 has no record of it.
int32_t battle_model_file(int32_t species);
// Puts the model of a key at its side's start, which becomes its home.
void battle_scene_place(int32_t key);
// The lighting task of a layer key.
task_object* battle_lights_new(int32_t key);
// The attack flow of a side.
task_object* battle_flow_new(int32_t side);
// An entrance of a species for the party (side flag 0) or the enemy (1), in the weak pose or not.
battle_entrance* battle_music_new(int32_t species, int32_t side_flag, int32_t weak);
void fightstg_80086A00(task_object* task, void* work);
// The party fighter's hit reaction of a reaction number (2: the fighter goes down).
task_object* battle_scene_task_new(int32_t reaction);
void fightstg_800880F0(task_object* task, void* work);
// The transformation of the party fighter into a species: flag 0 a form chosen in the menu, 1
// the level-bracket form change.
task_object* battle_effect_new(int32_t species, int32_t flag);
void fightstg_80089CD8(task_object* task, void* work);

// The battle menus' portrait window, which shows the party's current fighter; created with two
// child places by the menu dispatcher, which ends it.
struct battle_portrait_view {
    task_object task;
    void* layer; // the drawing layer it adds
};
enum : int32_t { BATTLE_PORTRAIT_PLACES = 2 };
void battle_portrait_view_task(task_object* task, void* work);
battle_portrait_view* battle_portrait_new();
// The portrait window's frame sprite, on the menus' layer.
void battle_portrait_frame();
