// The deck list screen's card grid: deals the edited deck's 40 cards into a 9-wide grid, one
// card per frame, uploading each picture into its own cell, and draws the dealt cards.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/task.h"

struct deck_list_record;

// The grid task's state once all its cards are dealt: it only draws them.
enum : int32_t { DECK_CARD_STATE_DEALT = 2 };

struct deck_card_record {
    task_object task;
    deck_list_record* list;
    int32_t layer_key;
    int32_t depth;
    int32_t count; // cards dealt, 0 to 40
};
static_assert(offsetof(deck_card_record, list) == sizeof(task_object));

void deck_card_draw(deck_card_record* grid);
void deck_card_advance(deck_card_record* grid);
void deck_card_task(task_object* task, void* work);
task_object* deck_card_new(deck_list_record* list);
