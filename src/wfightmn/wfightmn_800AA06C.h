// The battle's small services that the action tasks and event handlers call: the form gauge,
// the weak pose, the damage limits and counters of the special battle kinds, and the start of
// a technique's animation from its resolved outcome.
#pragma once
#include <cstdint>

#include "src/fightstg/battle.h"

enum : int32_t {
    FORM_GAUGE_FULL = 1000,
    BATTLE_AMOUNT_FULL = 9999, // shown for a knock-out or a full recovery
    BATTLE_STATUS_LOOKS = 13,
};

// The sprite key and sound that a technique of script 5 shows for the status e (2 to 12)
// that took hold.
struct battle_status_look {
    uint8_t sub_kind;
    uint8_t sound_effect;
};
extern battle_status_look battle_status_looks[BATTLE_STATUS_LOOKS];

// In battle kind 4, a party technique that the last phase's enemy learns: kept in kind_word.
void wfightmn_800AA06C(int32_t t);
// Fills the party creature's form gauge by a hit's damage; full, it queues the form change.
void wfightmn_800AA110(uint8_t flag, int32_t damage);
// A technique's animation task for acting side a, set from technique_result.
battle_anim_task* wfightmn_800AA1F0(uint8_t a, int32_t t);
// The outcomes of a technique's animation; → the amount shown on the target. A step of
// wfightmn_800AA1F0.
int32_t technique_anim_outcomes(battle_anim_task* anim, int32_t a, int32_t t);
// The weak or normal pose of a side's current fighter after an amount: → 1 weak, 0 not.
int32_t wfightmn_800AA9F0(uint8_t side, int32_t amount);
// Battle kind 6: the third hit for an amount queues code 24 and poses the enemy.
void wfightmn_800AAB10(uint8_t flag, int32_t amount);
// Battle kind 6: marks the first code-24 event.
void wfightmn_800AABA0(uint8_t flag);
// The damage that the battle kind lets the acting side do (hits: of a series, 0 for one blow).
int32_t wfightmn_800AABF0(int32_t side, int32_t damage, int32_t hits);
