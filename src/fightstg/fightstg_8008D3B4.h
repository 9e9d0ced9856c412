// The party's item turn: the item step that starts an item's animation and prepares its
// amounts, the turn task that announces the item, applies it with a caption and uses it up,
// and its constructor (battle_turn_new, declared in battle_actions.h).
#pragma once
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    BATTLE_ITEM_LOOKS = 18, // the rows of the item effect table, the end row included
};

struct battle_item_turn {
    task_object task;
    int32_t caption_words[3];
    int32_t item;
    int32_t item_value;   // the random element of item 84
    int32_t item_amount;  // the amount of items 85 and 90
    int32_t item_outcome; // 1 effect, 2 no effect, 3 failed; items 88: 1 stat 1, 2 stat 2
};

// A row of the item effect table: the sprite key and sound of an item's animation.
struct battle_item_look {
    int16_t item; // -1 ends the table
    int16_t sub_kind;
    int16_t sound_effect;
};
extern battle_item_look battle_item_looks[BATTLE_ITEM_LOOKS];

// Starts the item's animation in the place and prepares its amounts, driven by the turn's step
// word: 0 while it works, non-zero when done.
int32_t battle_item_step(battle_item_turn* turn, task_object** place);
void battle_turn_task(task_object* task, void* work);
// Every party fighter with a species and no hit points back at its max_hp, its item-320
// regeneration re-armed.
void battle_revive_all();
