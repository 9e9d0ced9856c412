// The battle's set-up pieces: the loader of its images and texts, its screen, the six fighter
// slots at the start and the surprise roll.
#pragma once
#include <cstdint>

#include "src/main/draw_objects.h"
#include "src/main/task.h"

enum : int32_t {
    BATTLE_SURPRISE_ROLL = 128,
};

// The loader task (no child places); its TIM object uploads the battle's images.
struct wfightmn_load_record {
    task_object task;
    tim_object tim;
};

void wfightmn_load_task(task_object* task, void* work);
// The loading steps, one file per frame at most: the images, then the texts.
void wfightmn_load_step(task_object* task);
task_object* wfightmn_load_new();
// The display and the seven drawing layers 0x1000 to 0x1006.
void wfightmn_screen_build();
// The party's slots from its creatures (slot 0 in form), the enemies' from the encounter.
void wfightmn_fill_slots(int32_t form);
// The surprise roll of the encounter's factor: 1 when the enemy surprises the party.
int32_t wfightmn_surprise_test();
