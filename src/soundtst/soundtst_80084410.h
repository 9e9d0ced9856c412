// SOUNDTST, the sound test: a developer screen that lists the sound banks, loads the chosen one
// and plays each of its sounds; Start leaves for the stage select.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    SOUNDTST_BANKS = 71,
    SOUNDTST_SOUNDS = 231, // the names of all banks' sounds
    SOUNDTST_VISIBLE = 8,
    SOUNDTST_PLACES = 11,
    SOUNDTST_COMMON_BANK = 1,
    SOUNDTST_EXIT_MAP = 0x1500,
};

// A bank of the list: its Shift-JIS name and number (position + 1; 0 ends the list).
struct soundtst_bank_row {
    const char* name;
    int32_t bank;
};
static_assert(sizeof(soundtst_bank_row) == 16);

struct sound_test_record {
    task_object task;
    int32_t bank_cursor;
    int32_t bank_first; // the first visible bank
    int32_t bank_count;
    int32_t bank_to_load;
    int32_t sound_cursor;
    int32_t sound_first;
    int32_t sound_count;
    int32_t playing;
    int16_t handle; // of the playing sound
};
static_assert(offsetof(sound_test_record, bank_cursor) == sizeof(task_object));
static_assert(sizeof(sound_test_record) <= 168);

extern soundtst_bank_row soundtst_banks[SOUNDTST_BANKS + 1];
extern const char* soundtst_sound_names[SOUNDTST_SOUNDS];
// Where each bank's sounds begin in the names and ids, and the end of the last.
extern int32_t soundtst_sound_firsts[SOUNDTST_BANKS + 1];
// The sound_id of each name: the common bank's system sounds are known, the others are the
// disc's (an optional item of the import); a 0 ends its bank's list.
extern uint32_t soundtst_sound_ids[SOUNDTST_SOUNDS];

task_object* soundtst_entry();
void soundtst_scene(task_object* task, void* work);
void sound_test_task(task_object* task, void* work);
// The list task's sub-states 1 (the chosen bank loading) and 2 (the bank's sounds).
void soundtst_bank_loading_step(sound_test_record* t);
void soundtst_sound_list_step(sound_test_record* t);
