// The card game stage: its entry and its scene task.
#pragma once
#include <cstdint>

struct task_object;

enum : int32_t { CARD_STAGE_SELECT_MAP = 0x1500, CARD_LAYER_KEY = 256 };

// Uploads entry n of the card battle's sprite file to video memory at (x, 0).
void card_upload_sheet(int32_t n, int32_t x);

void cardgame_scene(task_object* task, void* work);
task_object* cardgame_entry();
