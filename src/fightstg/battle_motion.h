// What the animation scripts start of the arena, the motions, the effects and the sounds: the
// constructors of the glide, the timed sound, the motion and the effect model, and the look-ups
// of the files an arena or an effect loads.
#pragma once
#include <cstdint>

#include "src/fightstg/battle_scene.h"
#include "src/main/task.h"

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
