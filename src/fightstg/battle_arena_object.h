// The arena object as the scene's tasks reach it: its registered class and its change method.
#pragma once
#include <cstdint>

#include "src/fightstg/battle_scene.h"
#include "src/main/task.h"

enum : int32_t {
    BATTLE_TASK_CLASS_ARENA = 21,
    BATTLE_ARENA_CHANGING = 2, // its state while a change fades the old arena out
};

enum : int32_t {
    BATTLE_ARENA_FILE = 459,
    BATTLE_ARENA_RECORD_BYTES = 88,
    BATTLE_ARENA_LAYER = 4098,     // the arena model's textured pass
    BATTLE_BACKGROUND_LAYER = 4096, // whose background colour the arena sets
    BATTLE_ARENA_TEXTURE_X = 640,
    BATTLE_ARENA_FULL = 4096, // a fade's progress at its end
    BATTLE_AMBIENT_SOUNDS = 8,
};

// The ambient sounds an arena record names by index.
extern uint32_t battle_ambient_sounds[BATTLE_AMBIENT_SOUNDS];

// The registered class-21 arena object: the arena shown and the one before a change, the arena
// model's control record (its model in child place 0), the fade's progress and speed and frame
// counts, and the model tint and the background colour faded from, to and now.
struct battle_arena {
    task_object task;
    int32_t arena_id;
    int32_t old_arena_id;
    battle_model_control control;
    int32_t progress;
    int32_t speed;
    int32_t fade_in;
    int32_t fade_out;
    int16_t tint_from[3], tint_to[3], tint[3];
    int16_t background_from[3], background_to[3], background[3];
    int16_t sound_handle;
    void (*change)(task_object* arena, int32_t id, int32_t fade_out, int32_t fade_in);
};

void battle_set_task(task_object* task, void* work);
// Interpolates the tint and the background colour by the progress and applies them.
void battle_set_colours(battle_arena* arena);

// Changes the arena object to another arena, fading out and in over the frames given.
void battle_set_change(task_object* arena, int32_t id, int32_t fade_out, int32_t fade_in);
