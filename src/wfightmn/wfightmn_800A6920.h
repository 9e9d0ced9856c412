// The party's side of the battle results: item 320's regeneration events and the marks of
// which party members fought and in which forms.
#pragma once
#include <cstdint>

enum : int32_t {
    // records_battle_results, a main-executable record that the battle report reads.
    BATTLE_RESULTS_BATTLE_ID = 0, // u16
    BATTLE_RESULTS_ITEM_WON = 2,  // u16, 0 for none
    BATTLE_RESULTS_LAST_FIGHTER = 4, // u16: the party's current fighter at the end
    BATTLE_RESULTS_MEMBERS = 6,   // 3 x {took_part, forms_used[3]}
    BATTLE_RESULTS_MEMBER_BYTES = 4,
    BATTLE_REGEN_ITEM = 320, // worn in item slot 4 or 5
};

// The species id of a creature's base form (the first word of its species record); -1 for
// none.
int32_t battle_base_form(int32_t creature);
// The four result bytes of party member m (0 to 2).
uint8_t* battle_results_member(int32_t m);
void battle_results_put16(int32_t offset, int32_t value);

// 1 when the creature of party slot i wears item 320 in item slot 4 or 5.
int32_t battle_wears_regen_item(int32_t i);
// A regeneration event for party slot i when its creature wears item 320 in slot 4 or 5.
void wfightmn_800A6920(int32_t i);
// The same for party slots 0, 1 and 2.
void wfightmn_800A69B8();
// Marks the party's current fighter in the results: it took part, and in which listed form.
void wfightmn_800A69F0();
// The same for the party member and form that the battle menu chose.
void wfightmn_800A6B18();
