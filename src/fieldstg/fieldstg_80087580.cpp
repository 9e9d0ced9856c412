// The entry of FIELDSTG, the field, and its encounter functions: stand-ins until the field is
// built (an idle stage task; battle requests only recorded); and the field variables, which
// every load of FIELDSTG puts back to their start-up values.
#include "src/fieldstg/fieldstg_80087580.h"

#include "runtime/core/game_sections.h"
#include "src/main/standin_calls.h"

GAME_DATA(fieldstg) fieldstg_vars_record fieldstg_vars = {};
GAME_DATA(fieldstg) field_encounter_table field_encounter_funcs = {
    {2000, 3, 4, 6, 9, 18}, field_encounter_start, field_battle_start, field_encounter_step};

task_object* field_stage_entry() { return standin_stage_task("field_stage_entry"); }

void field_encounter_start() { standin_call("field_encounter_start"); }
void field_battle_start(int32_t n) { standin_call("field_battle_start", "%d", n); }
void field_encounter_step() { standin_call("field_encounter_step"); }
