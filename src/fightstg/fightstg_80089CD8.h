// The transformation effect's record; its constructor is declared in battle_scene.h.
#pragma once
#include <cstdint>

#include "src/main/draw_objects.h"
#include "src/main/task.h"

struct battle_transformation {
    task_object task;
    int32_t species; // the new form
    int32_t flag;    // 0 a form chosen in the menu, 1 the level-bracket form change
    int32_t kept_idle; // the party model's idle word when the effect began
    int32_t band_model;   // rows of the models' layer 0x1004 shown from the top
    int32_t band_outline; // rows of the outline layer 0x1003 shown from the bottom
    task_object* scene;
    task_object* camera;
    task_object* arena;
    tim_object tim;
};
enum : int32_t { BATTLE_TRANSFORMATION_PLACES = 4 }; // 0 the flash, 1 to 3 sprite sets
