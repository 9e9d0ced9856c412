// Stand-in of the field's encounters: the battle requests are only recorded.
#include "src/fieldstg/field_encounters.h"

#include "runtime/core/game_sections.h"
#include "src/main/standin_calls.h"

GAME_DATA(fieldstg) field_encounter_table field_encounter_funcs = {
    {2000, 3, 4, 6, 9, 18}, field_encounter_start, field_battle_start, field_encounter_step};

void field_encounter_start() { standin_call("field_encounter_start"); }
void field_battle_start(int32_t n) { standin_call("field_battle_start", "%d", n); }
void field_encounter_step() { standin_call("field_encounter_step"); }
