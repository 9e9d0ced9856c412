/* Stages and scene changes: the tier-1 overlay of the current map's stage, the tier-2 overlays
   on demand, and the root task that starts each stage. */
#ifndef STAGE_H
#define STAGE_H
#include "console.h"
#include "heap.h"

enum { STAGE_COUNT = 24, TIER1_SLOT = 0x80082CB0, TIER2_SLOT = 0x800A5DE0 };

typedef struct task_object *(*stage_entry)(void);

struct overlay_module_record {
    int32_t stage;
    int32_t tier2_file;
    void (*overlay_load_stage)(void);
    void (*overlay_load_file)(int32_t file);
};

extern struct overlay_module_record overlay_module PINNED(overlay_module);
extern const int32_t overlay_stage_files[STAGE_COUNT];
extern const stage_entry overlay_stage_entries[STAGE_COUNT];

struct task_object *overlay_create_root(void);

#endif
