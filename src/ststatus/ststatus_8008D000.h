// The techniques page: a member, one of its field techniques (the recovery techniques its set
// skills carry) and, for a technique aimed at one member, the target. And the rules: the field
// techniques of a creature, the recovery amount and a technique's use.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/task.h"
#include "src/ststatus/ststatus_80085000.h"
#include "src/ststatus/ststatus_80087000.h"

enum : int32_t {
    STATUS_FIELD_TECHNIQUES = 5,
    STATUS_FIELD_TECHNIQUE_FIRST = 184,
    STATUS_FIELD_TECHNIQUE_LAST = 188,
    STATUS_TECHNIQUE_BYTES = 18,
    STATUS_TECHNIQUE_COUNT = 443, // records of the technique table
    STATUS_TARGET_ONE = 3,        // the target kind of a technique aimed at one member
    STATUS_ENTRY_SHORT = 105,     // the user's MP does not cover the cost
};

// The creature's field techniques (technique words, low 13 bits the id), each once, in the
// order its set skills carry them, at most five.
int32_t status_field_techniques(int32_t creature, int16_t* out);
int32_t status_technique_cost(int32_t technique);
int32_t status_technique_target(int32_t technique);
int32_t status_technique_power(int32_t technique);
// power x 64 + (the user's total stat 9 x power) / 8.
int32_t status_recovery_amount(int32_t technique, int32_t user);
// Uses the technique of the user on the target (a creature index, -1 for the whole party):
// restores HP up to max HP and, when anyone gained, spends the cost once.
status_effect status_use_technique(int32_t user, int32_t target, int32_t technique);

enum : int32_t {
    STATUS_TECH_PLACE_ROWS = 0, // to 32
    STATUS_TECH_PLACE_PROMPT = 33, // and 34
    STATUS_TECH_PLACE_MESSAGE = 35,
    STATUS_TECH_PLACE_TITLE = 36,
    STATUS_TECH_PLACE_NAMES = 37, // to 41
    STATUS_TECH_PLACE_DESCRIPTION = 42,
    STATUS_TECH_PLACE_COST = 43,
    STATUS_TECH_PLACE_CURSOR = 44,
    STATUS_TECH_PLACES = 45,
    STATUS_TECH_ANIM_PROMPT = 3,
    STATUS_TECH_ANIM_PANEL = 4,
    STATUS_TECH_ANIMS = 5,
    // Sub-states.
    STATUS_TECH_USER = 10,
    STATUS_TECH_NONE = 11,    // the member has no field technique
    STATUS_TECH_CHOICE = 21,
    STATUS_TECH_SHORT = 22,   // the cost is not covered: back to the technique choice
    STATUS_TECH_TARGET = 30,
    STATUS_TECH_TARGET_SHORT = 32,
    STATUS_TECH_RESULT = 40,
    STATUS_TECH_CLOSING = 50,
};

struct status_techniques_page {
    task_object task;
    int32_t layer_key;
    int32_t ot_slot;
    status_rows rows;
    int32_t user;   // party slot
    int32_t cursor; // the technique
    int32_t target; // party slot
    int16_t techniques[STATUS_PARTY_ROWS][STATUS_FIELD_TECHNIQUES];
    int32_t technique_count[STATUS_PARTY_ROWS];
    int32_t return_state; // of the result message
    int32_t rows_to_close;
    window_anim anims[STATUS_TECH_ANIMS]; // rows 0 to 2, the prompt panel, the technique panel
};
static_assert(offsetof(status_techniques_page, layer_key) == sizeof(task_object));

task_object* status_techniques_page_new(int32_t layer_key);
void status_techniques_page_task(task_object* task, void* work);
