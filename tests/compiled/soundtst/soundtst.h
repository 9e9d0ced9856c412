/* The sound test's lists and task. */
#ifndef SOUNDTST_H
#define SOUNDTST_H
#include "gamestate.h"
#include "gfx.h"
#include "heap.h"
#include "objects.h"
#include "pad.h"
#include "sound.h"

enum { SOUNDTST_BANKS = 71, SOUNDTST_VISIBLE = 8 };

/* A row of a list: a name and its value (a bank's number, a sound's id); a value of 0 ends
   the list. */
struct soundtst_row {
    const char* name;
    int32_t value;
    int32_t spare[2];
};

extern const struct soundtst_row soundtst_banks[SOUNDTST_BANKS + 1];
/* Each bank's sounds, by the bank's position. */
extern const struct soundtst_row* const soundtst_sound_lists[SOUNDTST_BANKS];

struct sound_test {
    struct task_object task;
    int32_t bank_cursor, bank_first, bank_count, bank_to_load;
    int32_t sound_cursor, sound_first, sound_count, playing;
    int16_t handle;
};

void soundtst_sound_list_step(struct sound_test* t);
void soundtst_bank_loading_step(struct sound_test* t);

#endif
