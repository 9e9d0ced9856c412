// Item 320's regeneration and the party members' marks in the battle results.
#include "src/wfightmn/wfightmn_800A6920.h"

#include "runtime/core/bytes.h"
#include "runtime/core/log.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/fightstg_8009C4BC.h"
#include "src/main/gamestate.h"
#include "src/main/heap.h"
#include "src/main/records.h"

namespace {

// Queues regeneration events for the party slots that wear the item, and records in the shared
// battle results which members took part and in which forms. The two marking functions differ in
// where the member and form come from, the current fighter's slot or the battle menu, and both end
// in mark.
enum : int32_t { REGEN_SLOT_A = 4, REGEN_SLOT_B = 5 };

// The took-part byte is set before the form is examined, so a base or unlisted form still counts
// as taking part. A species equal to forms[1] sets member[2].
void mark(int32_t m, int32_t species) {
    uint8_t* member = battle_results_member(m);
    member[0] = 1;
    int32_t c = gamestate_data.funcs.gamestate_party_member(m);
    if (species == battle_base_form(c)) return;
    int16_t forms[3];
    if (gamestate_data.funcs.gamestate_find_skills(c, forms) < 1) return;
    for (int32_t k = 0; k < 3; k++) {
        if (species != forms[k]) continue;
        member[1 + k] = 1;
        return;
    }
}

} // namespace

int32_t battle_base_form(int32_t creature) {
    // The range test comes before the table is indexed, so an empty party place (-1) also gives
    // -1.
    if (creature < 0 || creature >= (int32_t)records_species_count) return -1;
    return le16(records_species[creature] + SPECIES_ID);
}

uint8_t* battle_results_member(int32_t m) {
    // Member 2 starts at byte 6 + 2 * 4 = 14.
    return records_battle_results + BATTLE_RESULTS_MEMBERS + m * BATTLE_RESULTS_MEMBER_BYTES;
}

void battle_results_put16(int32_t offset, int32_t value) {
    // The low byte goes first: 320 (0x140) is stored as 0x40, 0x01.
    records_battle_results[offset] = (uint8_t)value;
    records_battle_results[offset + 1] = (uint8_t)(value >> 8);
}

int32_t battle_wears_regen_item(int32_t i) {
    int32_t c = gamestate_data.funcs.gamestate_party_member(i);
    if (c < 0) return 0;
    const vexling_record* creature = gamestate_data.funcs.gamestate_creature(c);
    if (!creature) return 0;
    return creature->equipped[REGEN_SLOT_A] == BATTLE_REGEN_ITEM || creature->equipped[REGEN_SLOT_B] == BATTLE_REGEN_ITEM;
}

void wfightmn_800A6920(int32_t i) {
    if (battle_wears_regen_item(i)) battle_queue_push6(BATTLE_SIDE_PARTY, i, 0);
}

void wfightmn_800A69B8() {
    for (int32_t i = 0; i < BATTLE_SIDE_FIGHTERS; i++) wfightmn_800A6920(i);
}

void wfightmn_800A69F0() {
    int32_t a = battle_current(BATTLE_SIDE_PARTY);
    mark(a, battle_slot(BATTLE_SIDE_PARTY, a)->species);
}

void wfightmn_800A6B18() {
    auto* menu = (battle_menu_dispatcher*)heap_objects.heap_objects_find(BATTLE_TASK_CLASS_MENU, -1, -1);
    if (!menu) {
        port_log("battle: no menu names the member to mark in the results");
        return;
    }
    int32_t creature = gamestate_data.funcs.gamestate_party_member(menu->value);
    for (int32_t m = 0; m < BATTLE_SIDE_FIGHTERS; m++) {
        // Slots are matched by creature, and the first match is marked.
        if (gamestate_data.funcs.gamestate_party_member(m) != creature) continue;
        mark(m, menu->value2);
        return;
    }
}
