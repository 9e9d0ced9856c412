// The damage limit of the battle kinds, a stand-in: recorded, the damage passed on unchanged.
#include "src/wfightmn/wfightmn_800AABF0.h"

#include "runtime/core/game_sections.h"
#include "src/main/standin_calls.h"

GAME_BSS(wfightmn) wfightmn_damage_limit_call wfightmn_damage_limit_last;

int32_t wfightmn_800AABF0(int32_t side, int32_t damage, int32_t hits) {
    standin_call("wfightmn_800AABF0", "%d, %d, %d", side, damage, hits);
    wfightmn_damage_limit_last = {side, damage, hits};
    return damage;
}
