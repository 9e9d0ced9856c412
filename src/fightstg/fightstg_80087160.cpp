// The entry of FIGHTSTG, the battle: a stand-in until the stage is built, an idle stage task.
#include "src/fightstg/fightstg_80087160.h"

#include "src/main/standin_calls.h"

task_object* fightstg_entry() { return standin_stage_task("fightstg_entry"); }
