/* The lab's tables and records. */
#ifndef LAB_H
#define LAB_H
#include "cdload.h"
#include "gamestate.h"
#include "gfx.h"
#include "heap.h"
#include "objects.h"
#include "pad.h"
#include "records.h"
#include "sound.h"

enum { LAB_SPECIES = 52, LAB_LAYER = 0x1000 };

/* A species' picture frame (entry 1 of file 0x2C5) and value; species 0 ends the table. */
struct lab_species_row {
    int16_t species, picture, value;
};
extern const struct lab_species_row lab_species_table[LAB_SPECIES + 1];
extern const int32_t lab_base_species[8];

struct lab_screen_funcs {
    void (*load_files)(void);
    int32_t (*files_pending)(void);
    void (*anim_start)(struct window_anim* anim, int32_t open);
    int32_t (*anim_step)(struct window_anim* anim);
    void (*slide_start)(void);
    int32_t (*slide_step)(void);
    int32_t (*species_picture)(int32_t species);
    int32_t (*species_value)(int32_t species);
};
extern const struct lab_screen_funcs screen_funcs;

struct lab_main {
    struct task_object task;
    int32_t layer_key, background, toggle, places, party_count, selected;
};

struct task_object* lab_chart_new(struct lab_main* lab);

#endif
