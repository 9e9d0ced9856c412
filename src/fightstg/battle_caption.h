// The battle's captions as their creators start them: a task with two message windows that
// tells one event, by caption kind and up to three argument words.
#pragma once
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    BATTLE_CAPTION_PLACES = 2,
    BATTLE_CAPTION_ARGS = 3,
};

struct battle_caption;
using battle_caption_start_fn = void (*)(battle_caption* caption, int32_t kind, const int32_t* args);
using battle_caption_timed_fn = void (*)(battle_caption* caption);

struct battle_caption {
    task_object task;
    battle_caption_start_fn start;
    battle_caption_timed_fn show_timed; // the page closes by itself
    int32_t kind;
    int32_t args[BATTLE_CAPTION_ARGS];
};

// A caption task with its two method slots filled.
battle_caption* battle_caption_new();
