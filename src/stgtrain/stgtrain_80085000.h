// The training menu (the place's trainings in a grid of two pages) and the course screen (three
// courses of rising cost, the points check, the confirmation and the payment).
#pragma once
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/task.h"
#include "src/stgtrain/stgtrain_80084000.h"

enum : int32_t {
    TRAINING_MENU_PLACES = 4,
    TRAINING_MENU_ANIMS = 4,
    TRAINING_COURSE_PLACES = 10,
    TRAINING_COURSE_ANIMS = 8,
    TRAINING_COURSE_PAID = 35,  // rests there while the run is under way
    TRAINING_COURSE_CLOSE = 30, // the training task sends it there when the run has ended
    TRAINING_MENU_INPUT = 10,
    TRAINING_COURSE_CHOICE = 6,
    TRAINING_COURSE_CONFIRM = 18,
};

struct training_menu_record {
    task_object task;
    task_object* parent;
    int32_t layer_key, slot;
    int32_t cursor_shown;
    int32_t column, row, page;
    int32_t page_mark_shown;
    int32_t cells[TRAINING_MENU_CELLS];
    int32_t count; // trainings the place offers
    int32_t cancelled;
    window_anim anims[TRAINING_MENU_ANIMS];
};

struct training_course_record {
    task_object task;
    task_object* parent;
    int32_t layer_key, slot;
    int32_t course;
    int32_t choice; // 0 yes, 1 no
    int32_t cursor_shown;
    int32_t cancelled;
    window_anim anims[TRAINING_COURSE_ANIMS];
};

task_object* training_menu_new(task_object* training);
void training_menu_task(task_object* task, void* work);
// The cell of a menu cursor.
int32_t training_menu_cell(int32_t page, int32_t row, int32_t column);
task_object* training_course_new(task_object* training);
void training_course_task(task_object* task, void* work);
