// The deck list screen, where the cards of one deck are changed: created by the top screen in
// its sub-screen place with the deck's index; the top screen opens again once it has ended.
#pragma once
#include <cstdint>

struct task_object;

task_object* deck_list_new(task_object* parent, int32_t deck);
