// The exits that lead elsewhere by the game state's two gate values (maps 0x258, 0x259, 0x2C1,
// 0x2C2 and the maze maps 0x2E0 to 0x2EE): on the first frame the variant of the current values
// is written over the map's own door objects. Not the doors themselves (the field's map objects).
#pragma once
#include <cstdint>

// A patch record, natively: the values v0 to v5 for one map object, then the next record (null
// ends the chain).
struct wstag_exit_patch {
    int16_t v[6];
    uint8_t unused[4];
    const wstag_exit_patch* next;
};
static_assert(sizeof(wstag_exit_patch) == 24);

// A variant of the exits, natively: the gate values A and B it serves and its first patch record.
struct wstag_exit_variant {
    int16_t a, b;
    uint8_t unused[4];
    const wstag_exit_patch* first;
};
static_assert(sizeof(wstag_exit_variant) == 16);

// Applies the first variant of the null-ended list whose values are (a, b): patch record i to map
// object i (destination p0 = v0, arrival p1, p2 = v3, v4, facing p3 = v5, gate values handed on
// p5, p6 = v1, v2). No such variant leaves the objects alone.
void wstag635_patch_objects(uint8_t* objects, const wstag_exit_variant* const* variants, int32_t a, int32_t b);
// The stage task's patch: the current map's objects by the overlay's variant list and the game
// state's gate values. An overlay whose data lacks the list is named once and keeps its objects.
void wstag635_patch_map_exits();
