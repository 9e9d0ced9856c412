// The enemy's action choice: the task that lets the enemy's current fighter lose its turn to a
// status, flee, switch, attack or use a technique as its enemy-table entry prescribes, and the
// condition test and action decoding that the counter task shares.
#pragma once
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    // Offsets in an enemy record of file 463.
    BATTLE_ENEMY_TECHNIQUE_A = 10, // i16
    BATTLE_ENEMY_TECHNIQUE_B = 12, // i16
    BATTLE_ENEMY_ACTIONS = 50,     // four entries: u8 action kind, u8 condition type, i16 argument
    BATTLE_ENEMY_ACTION_BYTES = 4,
    BATTLE_ENEMY_CONDITIONED = 3,  // entries 0 to 2 have a condition; entry 3 is the default
    BATTLE_ENEMY_COUNTER = 66,     // the counter rule, laid out as an action entry
    BATTLE_AI_PLACES = 2,
};

// What an action kind decodes to (a technique number for kinds 2 and 3).
enum : int32_t {
    BATTLE_CHOICE_NONE = 0,
    BATTLE_CHOICE_ATTACK = 1,
    BATTLE_CHOICE_FLEE = -1,
    BATTLE_CHOICE_SLOT_0 = -2, // -2 to -4: to enemy slot 0 to 2
    BATTLE_CHOICE_RANDOM_SLOT = -5,
};

struct battle_ai_record {
    task_object task;
    int32_t caption_args[2];
    int32_t choice;        // the decoded action
    int32_t switch_target; // the enemy slot to switch to
};

// The enemy's choice of its current fighter's action, as the event flow starts it.
task_object* battle_ai_new();
void battle_ai_task(task_object* task, void* work);
// 1 when a condition (type, argument) holds for the enemy's current fighter, else 0.
int32_t fightstg_80088C2C(int32_t type, int32_t argument);
// The enemy slot that a switch choice (-2 to -5) leads to, or -1.
int32_t fightstg_80088394(int32_t choice);
// An action kind of the enemy's current fighter's record: 1 the attack, kinds 2 and 3 its
// techniques A and B, kinds 4 to 8 -1 to -5, any other 0.
int32_t fightstg_80089148(int32_t kind);
// An empty routine that follows the enemy's choice on the console; nothing calls it.
void fightstg_80089214();
