// Stand-in of the static game records: the tables hold what the disc import puts there and
// the lookups find nothing. The language and 50/60 Hz words are the real ones.
#include "runtime/core/game_sections.h"
#include "src/main/records.h"
#include "src/main/standin_calls.h"

GAME_DATA(main) records_state_record records_state = {0, {}, records_clear_choice, {}};
GAME_BSS(main) uint8_t records_battle_results[20];
GAME_DATA(main) records_funcs_record records_funcs = {records_item, records_char_table, records_item_is,
                                                       records_list_owned};
GAME_BSS(main) uint8_t records_techniques[7974];
GAME_DATA(main) vexling_record* (*records_get_vexling_func)(int32_t species) = records_get_vexling;
GAME_BSS(main) int32_t records_language;
GAME_BSS(main) int32_t records_60hz;
GAME_BSS(main) int32_t main_screen_pos;
GAME_BSS(main) int32_t records_field_menu_choice[2];

void records_clear_choice() { standin_call("records_clear_choice"); }

uint8_t* records_item(int32_t id) {
    standin_call("records_item", "%d", id);
    return nullptr;
}

uint8_t* records_char_table(int32_t index) {
    standin_call("records_char_table", "%d", index);
    return nullptr;
}

int32_t records_item_is(int32_t id, int32_t kind) {
    standin_call("records_item_is", "%d, %d", id, kind);
    return 0;
}

int32_t records_list_owned(int16_t*) {
    standin_call("records_list_owned");
    return 0;
}

vexling_record* records_get_vexling(int32_t species) {
    standin_call("records_get_vexling", "%d", species);
    return nullptr;
}
