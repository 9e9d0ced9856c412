// What the animation scripts start of the arena, the motions, the effects and the sounds: the
// constructors of the glide, the timed sound, the motion and the effect model, and the look-ups
// of the files an arena or an effect loads.
#pragma once
#include <cstdint>

#include "src/fightstg/battle_scene.h"
#include "src/main/task.h"

enum : int32_t {
    BATTLE_SOUND_EFFECTS = 90, // in the table; 90 and 91 are the battle's music and its end
    BATTLE_SOUND_MUSIC = 90,
    BATTLE_SOUND_MUSIC_END = 91,
    BATTLE_MOTION_KINDS = 6,
    BATTLE_MOTION_LEAP = 4, // a leap towards the other side, which stays there
    BATTLE_MOTION_BACK = 5, // a leap back home
    BATTLE_MOTION_LEAP_BASE = 10240, // added to a leap's value
};

// The sound id of each battle sound effect.
extern uint32_t battle_sound_ids[BATTLE_SOUND_EFFECTS];

// A motion's amplitude and speed (progress per battle clock step), by kind - 1.
struct battle_motion_params {
    int32_t amplitude;
    int32_t speed;
};
extern battle_motion_params battle_motion_table[BATTLE_MOTION_KINDS];

// The motion task: a hop, leap or rise of a model place, counted on the battle clock.
struct battle_motion {
    task_object task;
    int32_t kind;
    int32_t value;
    int32_t delta; // the distance of a leap, towards smaller z for the enemy
    battle_model_control* object;
    int32_t amplitude;
    int32_t speed;
    int32_t start_y;
    int32_t progress; // 0 to 4096
};
void battle_motion_task(task_object* task, void* work);

// A glide of a model place to target (three i16) over frames.
task_object* battle_glide_new(battle_model_control* object, const int16_t* target, int32_t frames);
// Plays battle sound effect; with frames not 0 a timer task that stops it after them, else null.
task_object* battle_sound_new(int32_t effect, int32_t frames);
// A motion of kind 1 to 6 of a model place.
task_object* battle_motion_new(battle_model_control* object, int32_t kind, int32_t value);
// The file of an arena's sequence table.
int32_t battle_set_field6(int32_t arena);
// An effect model of a key at a position with a rotation (three i16 each).
task_object* fightstg_80089844(int32_t key, const int16_t* position, const int16_t* rotation);
// The file of an effect key's model; 0 for a key without one.
int32_t fightstg_800897F8(int32_t key);
