// The lab's technique slots screen: the six technique slots of one set skill, each switched on
// or off through a yes/no question with at most three on, edited on a copy of the learned-skill
// entry that is written back to the creature's record when the screen is left.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/task.h"
#include "src/stgvxlab/stgvxlab_80084000.h"

enum : int32_t {
    LAB_SLOTS_PLACES = 23,
    LAB_SLOTS_PLACE_NAME = 0,
    LAB_SLOTS_PLACE_LABEL = 1,
    LAB_SLOTS_PLACE_ON_COUNT = 2,
    LAB_SLOTS_PLACE_TECHNIQUES = 3, // to 8
    LAB_SLOTS_PLACE_WORDS = 9,      // to 14: on or off
    LAB_SLOTS_PLACE_MESSAGE = 15,
    LAB_SLOTS_PLACE_YES = 16,
    LAB_SLOTS_PLACE_NO = 17,
    LAB_SLOTS_PLACE_TEXT = 18,
    LAB_SLOTS_PLACE_TEXT_LABEL = 19,
    LAB_SLOTS_PLACE_TEXT_NUMBER = 20,
    LAB_SLOTS_PLACE_YES_NO_CURSOR = 21,
    LAB_SLOTS_PLACE_ROW_CURSOR = 22,
    LAB_SLOTS_CHOOSING = 1,
    LAB_SLOTS_ASKING_OFF = 11,
    LAB_SLOTS_ASKING_ON = 21,
    LAB_SLOTS_REFUSED = 30,
    LAB_SLOTS_LEAVING = 40,
};

struct lab_slots_record {
    task_object task;
    window_anim main_panel;
    window_anim message_panel;
    int32_t layer_key;
    int32_t ot_base;
    int32_t creature;
    int32_t skill_row;
    int16_t set_skills[4];
    uint8_t entry[20]; // the learned-skill entry being edited
    int32_t choice;    // of the yes/no question: 0 yes
    int32_t on_count;
    int32_t row; // 0 to 5
    int32_t slot_count;
};
static_assert(offsetof(lab_slots_record, set_skills) == sizeof(task_object) + 48);
static_assert(offsetof(lab_slots_record, choice) == sizeof(task_object) + 76);

task_object* lab_slots_screen_new(int32_t creature, int32_t skill_row);
void lab_slots_screen_task(task_object* task, void* work);
void lab_slots_step(lab_slots_record* screen);
void lab_slots_fill(lab_slots_record* screen);
// The edited copy's slot i.
int32_t lab_slots_slot(const lab_slots_record* screen, int32_t i);
