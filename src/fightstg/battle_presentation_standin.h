// What the stand-in of the arena object's change was last asked.
#pragma once
#include <cstdint>

struct battle_arena_call {
    int32_t id;
    int32_t fade_out;
    int32_t fade_in;
};
extern battle_arena_call battle_arena_last;
