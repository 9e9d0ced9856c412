// The battle kind's damage limit of WFIGHTMN, the battle proper: a stand-in until the battle
// stage is built, which answers the damage unchanged and keeps what it was asked.
#pragma once
#include <cstdint>

// The arguments of the last call.
struct wfightmn_damage_limit_call {
    int32_t side;
    int32_t damage;
    int32_t hits; // the hits of a series, 0 for one blow
};
extern wfightmn_damage_limit_call wfightmn_damage_limit_last;

int32_t wfightmn_800AABF0(int32_t side, int32_t damage, int32_t hits);
