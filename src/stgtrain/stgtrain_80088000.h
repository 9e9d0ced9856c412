// The training animation task: sets up the creature's and the apparatus's players from the
// training's animation file, scales them in and out, plays the trials with the success draw
// and the ending.
#pragma once
#include <cstdint>

#include "src/main/task.h"

struct training_anim_record;

enum : int32_t {
    TRAINING_MODE_IDLE = 1,
    TRAINING_MODE_SCALE = 2,
    TRAINING_MODE_TRIAL = 4,
    TRAINING_MODE_ENDING = 8,
    TRAINING_ANIM_PLACES = 3,
    TRAINING_PLACE_CREATURE = 0,
    TRAINING_PLACE_APPARATUS = 1,
    TRAINING_INTRO_STEP = 409,
    TRAINING_OUTRO_STEP = -819,
    TRAINING_PIVOT_X = 207,
    TRAINING_PIVOT_Y = 127,
    TRAINING_APPARATUS_OFFSET = 128, // its pictures lie this far right of the creature's
};

struct training_anim_task_record {
    task_object task;
    void (*set_picture_pos)(task_object* task, int32_t x, int32_t y);
    void (*set_palette_pos)(task_object* task, int32_t x, int32_t y);
    void (*set_chance)(task_object* task, int32_t n);
    void (*intro)(task_object* task);
    void (*outro)(task_object* task);
    void (*play_trial)(task_object* task);
    void (*pause_players)(task_object* task);
    void (*set_scale)(task_object* task, int32_t n);
    int32_t (*trial_result)(task_object* task);
    void (*finish)(task_object* task);
    int32_t mode;
    int32_t creature, training;
    int32_t result; // of the last trial: 1 success, 0 failure, -1 none yet
    int32_t animation;
    int32_t scale_value, scale_step;
    int32_t layer_key, slot;
    int32_t picture_x, picture_y, palette_x, palette_y;
    int32_t picture_set, palette_set;
    int32_t chance;
    int32_t substep;
    int32_t paused;        // players made later start paused
    int32_t pending_scale; // -1: none
    training_anim_record* records[2]; // creature, apparatus; null when not drawn
};

task_object* training_anim_new(int32_t creature, int32_t training, int32_t layer_key, int32_t slot);
void training_anim_task(task_object* task, void* work);
