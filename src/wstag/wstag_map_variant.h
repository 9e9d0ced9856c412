// The map variant of map 0x2DD: two map-object maps and tables that two constructor-only events
// switch between. The variant is a game-state word, so it survives leaving the map for a battle
// or a menu; a fresh visit starts in variant 0.
#pragma once
#include <cstdint>

struct task_object;

enum : int32_t {
    WSTAG810_VARIANT_FIRST = 0,
    WSTAG810_VARIANT_SECOND = 0x20,
    WSTAG810_OBJECT_MAP_FIRST = 0x6ED0003,
    WSTAG810_OBJECT_MAP_SECOND = 0x6ED0004,
    WSTAG810_OBJECT_MAP_SLOT = 7,
};

// stage_init's own part: a new map or variant 0 sets the first variant, else the second stays.
void wstag810_init_variant();
// Event 9000's constructor: back to the first variant unless already there; returns no task.
task_object* wstag810_variant_first(task_object* event);
// Event 9001's constructor: over to the second variant unless already there; returns no task.
task_object* wstag810_variant_second(task_object* event);
