// The training run: the trials of a paid training played on the animation task, each one's
// gains written into the creature's record and shown, the bonus trial with its question, and
// the summary of the run.
#pragma once
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/gamestate.h"
#include "src/main/task.h"
#include "src/stgtrain/stgtrain_80084000.h"

enum : int32_t {
    TRAINING_RUN_PLACES = 7,
    TRAINING_RUN_ANIM = 6, // the animation task's place
    TRAINING_RUN_ANIM_SLOT = 3,
    TRAINING_RUN_PICTURE_X = 768,
    TRAINING_RUN_PICTURE_Y = 0,
    TRAINING_RUN_PALETTE_X = 704,
    TRAINING_RUN_PALETTE_Y = 0,
    TRAINING_RUN_ANIMS = 4,
    TRAINING_RUN_SUMMARY = 5, // waits for Circle before the summary
};

enum : uint32_t {
    TRAINING_SOUND_SUCCESS = 0x840001,
    TRAINING_SOUND_FAILURE = 0x840000,
    TRAINING_SOUND_JINGLE = 0xA084603C,
};

struct training_run_record {
    task_object task;
    task_object* parent;
    int32_t layer_key, slot;
    int32_t creature, training;
    int32_t results[TRAINING_TRIALS]; // -1 pending, 1 success, 0 failure
    int32_t gains[TRAINING_TRIALS];
    int32_t secondary[TRAINING_TRIALS];
    int32_t place_row;
    int16_t snapshot[VEXLING_TOTALS];
    int32_t bonus_choice;
    int32_t bonus_shown;
    int32_t bonus_rows;
    int32_t press_mark;
    int32_t jingle;
    int32_t last_trial; // the index of the last trial to play
    int32_t trial;      // the trial under way
    window_anim anims[TRAINING_RUN_ANIMS];
};

task_object* training_run_new(task_object* training, int32_t creature, int32_t id);
void training_run(task_object* task, void* work);
// Applies and shows the result of one trial.
void training_trial_result(training_run_record* run, int32_t trial);
