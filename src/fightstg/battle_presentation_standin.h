// What the stand-ins of the camera's methods and the arena object's change were last asked.
#pragma once
#include <cstdint>

#include "src/fightstg/battle_camera.h"

enum : int32_t { BATTLE_CAMERA_SET = 1, BATTLE_CAMERA_GLIDE = 2 };

struct battle_camera_call {
    int32_t method; // BATTLE_CAMERA_SET or BATTLE_CAMERA_GLIDE
    battle_view view; // the view set or glided to, as it was then
    int32_t frames;
    int32_t asked_side; // of the last view asked for; -1 for the standard view
    int32_t asked_view;
};
extern battle_camera_call battle_camera_last;
// The one view record that the camera's view methods answer.
extern battle_view battle_camera_standin_view;

struct battle_arena_call {
    int32_t id;
    int32_t fade_out;
    int32_t fade_in;
};
extern battle_arena_call battle_arena_last;
