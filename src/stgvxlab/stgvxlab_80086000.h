// The lab's party exchange: for the party place chosen in the lab menu, the creatures kept at
// the lab to put there, the empty entry that empties the place, and a candidate's skill view.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/task.h"
#include "src/stgvxlab/stgvxlab_80084000.h"

enum : int32_t {
    LAB_PARTY_SCREEN_PLACES = 14,
    LAB_PARTY_PLACE_TITLE = 0,
    LAB_PARTY_PLACE_PANEL = 1, // labels 1-5, numbers 6-10, name 11
    LAB_PARTY_PLACE_HELP = 12,
    LAB_PARTY_PLACE_VIEW = 13,
    LAB_PARTY_CHOOSING = 4,
    LAB_PARTY_PANEL_STEP = 122, // the lower panel's y offset
};

// The exchange's panel animations.
enum : int32_t { LAB_Z, LAB_P, LAB_Q, LAB_R, LAB_S, LAB_PARTY_PANELS };

struct lab_party_screen_record {
    task_object task;
    lab_task_record* lab;
    int32_t layer_key;
    int32_t ot_base;
    int32_t position; // 0 the upper panel, 1 the lower
    int32_t cursor;   // in the candidate list
    window_anim panels[LAB_PARTY_PANELS];
    int32_t candidates[LAB_CANDIDATES]; // creatures; -1 the empty entry
    int32_t count;
    // The idle animations of the three party places and of the candidate: frame index and the
    // clock of its last step.
    int32_t idle_frame[LAB_PARTY_PLACES + 1], idle_mark[LAB_PARTY_PLACES + 1];
};
static_assert(offsetof(lab_party_screen_record, panels) == sizeof(task_object) + 24);

task_object* lab_party_screen_new(lab_task_record* lab);
void lab_party_screen_task(task_object* task, void* work);
void lab_party_screen_step(lab_party_screen_record* screen);
void lab_party_show_candidate(lab_party_screen_record* screen);
