// The battle scene and what the battle main task starts of it: the scene object with the
// fighters' models, the lights and a side's attack flow.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    BATTLE_TASK_CLASS_SCENE = 20,
    BATTLE_MODEL_TRANSFORMED = 13, // the sequence a model plays once it has taken a new form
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
};

// The registered class-20 scene that holds the fighters' models.
task_object* battle_scene_new();
// Adds the model of a species for a side key (0 the party, 16 the enemy).
void battle_scene_add(int32_t key, int32_t species, int32_t flag);
// Places the model of a side key at its position.
void battle_scene_place(int32_t key);
// The lighting task of a layer key.
task_object* battle_lights_new(int32_t key);
// The attack flow of a side.
task_object* battle_flow_new(int32_t side);
// The one model record that the stand-in scene answers for every key.
extern battle_model_control battle_scene_standin_model;
// The model place record of a key, or null.
battle_model_control* battle_scene_find(int32_t key);
// Ends the model of a key and frees its place.
void battle_scene_remove(int32_t key);
// An entrance of a species for the party (side flag 0) or the enemy (1), in the weak pose or not.
battle_entrance* battle_music_new(int32_t species, int32_t side_flag, int32_t weak);
// The party fighter's hit reaction of a reaction number (2: the fighter goes down).
task_object* battle_scene_task_new(int32_t reaction);
// The transformation of the party fighter into a species: flag 0 a form chosen in the menu, 1
// the level-bracket form change.
task_object* battle_effect_new(int32_t species, int32_t flag);

// The battle menus' portrait window, which shows the party's current fighter; created with two
// child places by the menu dispatcher, which ends it.
struct battle_portrait_view {
    task_object task;
    void* layer; // the drawing layer it adds
};
enum : int32_t { BATTLE_PORTRAIT_PLACES = 2 };
void battle_portrait_view_task(task_object* task, void* work);
