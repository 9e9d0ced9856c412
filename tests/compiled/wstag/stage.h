/* What every stage script shares: its stage task and the map tables stage_init points the
   field at. */
#ifndef STAGE_H
#define STAGE_H
#include "field_shared.h"


struct stage_task {
    struct task_object task;
    struct task_object* parent;
};

struct actor_placement {
    const uint16_t* conditions;
    const void* talk;
    int16_t kind, sheet, x, y, facing;
    int16_t zero[3];
};

/* A battle the battle list names: its id, arena and music. */
struct battle_entry {
    int32_t battle_id;
    int32_t params[2];
};

/* 48 bytes: each pointer is followed by a zero word. */
struct encounter_record {
    int32_t unused;
    int32_t key;
    int32_t unused2[2];
    struct {
        const void* area;
        int32_t high;
    } areas[3];
    const void* battles;
    int32_t battles_high;
};
#endif
