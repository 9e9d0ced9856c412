// The card game stage: its entry and its scene task.
#pragma once
#include <cstdint>

struct task_object;

enum : int32_t { CARD_STAGE_SELECT_MAP = 0x1500, CARD_LAYER_KEY = 256 };

void cardgame_scene(task_object* task, void* work);
task_object* cardgame_entry();
