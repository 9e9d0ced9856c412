// The entry of FIELDSTG, the field: a stand-in until the field is built, an idle stage task;
// and the field variables, which every load of FIELDSTG puts back to their start-up values.
#include "src/fieldstg/fieldstg_80087580.h"

#include "runtime/core/game_sections.h"
#include "src/main/standin_calls.h"

GAME_DATA(fieldstg) fieldstg_vars_record fieldstg_vars = {};

task_object* field_stage_entry() { return standin_stage_task("field_stage_entry"); }
