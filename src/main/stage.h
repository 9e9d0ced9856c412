// Stages and scene changes: the root task that loads the current map's stage overlay and
// keeps the stage's task as its only child, and the overlay module that loads tier-1 stages
// and tier-2 overlays by disc file id.
#pragma once
#include <cstddef>
#include <cstdint>

struct task_object;

enum : uint32_t {
    STAGE_COUNT = 24,
    STAGE_TIER1_SLOT = 0x80082CB0, // where every tier-1 overlay is linked
    STAGE_TIER2_SLOT = 0x800A5DE0, // where every tier-2 overlay is linked
};

struct overlay_module_record {
    int32_t stage;      // the stage whose tier-1 overlay is resident (0 at start)
    int32_t tier2_file; // the resident tier-2 overlay's disc file id (-1 after a stage load)
    void (*overlay_load_stage)();
    void (*overlay_load_file)(int32_t file);
};
static_assert(offsetof(overlay_module_record, tier2_file) == 4); // the game view reads both words

extern overlay_module_record overlay_module;
// By stage number: the disc file of its tier-1 overlay and the PS1 address of its entry;
// stages 0, 1, 17 and 23 have neither.
extern const int32_t overlay_stage_files[STAGE_COUNT];
extern const uint32_t overlay_stage_entries[STAGE_COUNT];

void overlay_load_stage();
void overlay_load_file(int32_t file);
void overlay_root_task(task_object* task, void* work);
task_object* overlay_create_root();
