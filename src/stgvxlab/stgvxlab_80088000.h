// The lab's skill settings: a party member's set skills and stats with two actions, replacing a
// set skill (the set-skill chooser, with the new active skill when the active one is replaced)
// and the technique slots of a set skill. Both write the creature's record at once.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/task.h"
#include "src/stgvxlab/stgvxlab_80084000.h"

enum : int32_t {
    LAB_SETTINGS_PLACES = 24,
    LAB_SETTINGS_PLACE_TITLE = 0,
    LAB_SETTINGS_PLACE_STATS = 1, // to 13: stats 6 to 18
    LAB_SETTINGS_PLACE_SKILLS = 14, // to 16
    LAB_SETTINGS_PLACE_ACTIONS = 17, // and 18
    LAB_SETTINGS_PLACE_MESSAGE = 19,
    LAB_SETTINGS_PLACE_CURSOR = 20,
    LAB_SETTINGS_PLACE_VIEW = 21,
    LAB_SETTINGS_PLACE_CHOOSER = 22,
    LAB_SETTINGS_PLACE_SLOTS = 23,
    LAB_SETTINGS_CHOOSING = 2,
    LAB_SETTINGS_MESSAGE = 31,
    LAB_SETTINGS_PICKING = 41,
    LAB_SETTINGS_SLOTS_MESSAGE = 51,
    LAB_SETTINGS_PANELS = 6, // four panels, the messages M1 and M2
    LAB_CHOOSER_PLACES = 40,
    LAB_CHOOSER_PLACE_LIST = 0, // to 9: row r, column c at 2 r + c
    LAB_CHOOSER_PLACE_NAME = 10,
    LAB_CHOOSER_PLACE_LEVEL_LABEL = 11,
    LAB_CHOOSER_PLACE_LEVEL = 12,
    LAB_CHOOSER_PLACE_TECHNIQUES = 13, // to 18
    LAB_CHOOSER_PLACE_STATS = 19,      // to 31
    LAB_CHOOSER_PLACE_CURSOR = 32,
    LAB_CHOOSER_PLACE_QUESTION = 33,
    LAB_CHOOSER_PLACE_CHOICES = 34, // to 37
    LAB_CHOOSER_PLACE_QUESTION_CURSOR = 38,
    LAB_CHOOSER_LISTING = 1,
    LAB_CHOOSER_ASKING = 4,
};

struct lab_skill_settings_record {
    task_object task;
    lab_task_record* lab;
    window_anim panels[LAB_SETTINGS_PANELS];
    int16_t layer_key;
    int32_t ot_base; // 6; its windows use slot 5
    int32_t action;  // 0 the set skills, 1 the technique slots
    int32_t row;     // the chosen set skill
    int16_t skills[LAB_SET_SKILLS + LAB_LEARNED]; // the set skills, then the learned list
    int32_t learned_count;
};
static_assert(offsetof(lab_skill_settings_record, panels) == sizeof(task_object) + 8);

struct lab_skill_chooser_record {
    task_object task;
    int32_t layer_key;
    int32_t ot_base;
    int32_t creature;
    int32_t row_replaced; // the set skill being replaced
    int32_t column;       // 0 left, 1 right
    int32_t row;          // 0 to 4
    int32_t pair;         // the first visible row pair
    int32_t arrow_mark;
    int32_t arrow_blink;
    int16_t skills[LAB_SET_SKILLS + LAB_LEARNED]; // the set skills, then the learned list
    int32_t count;
    window_anim list_panel;
    window_anim question_panel;
    int32_t active_choice; // 0 to 3
};
static_assert(offsetof(lab_skill_chooser_record, skills) == sizeof(task_object) + 36);

task_object* lab_skill_settings_new(lab_task_record* lab);
void lab_skill_settings_task(task_object* task, void* work);
void lab_skill_settings_step(lab_skill_settings_record* settings);
void lab_skill_settings_fill(lab_skill_settings_record* settings);

task_object* lab_skill_chooser_new(int32_t creature, int32_t row);
void lab_skill_chooser_task(task_object* task, void* work);
void lab_skill_chooser_step(lab_skill_chooser_record* chooser);
void lab_skill_chooser_fill(lab_skill_chooser_record* chooser);
