// The entry of STFGTREP, the battle report: a stand-in until the stage is built, an idle stage task.
#include "src/stfgtrep/stfgtrep_80082F6C.h"

#include "src/main/standin_calls.h"

task_object* stfgtrep_entry() { return standin_stage_task("stfgtrep_entry"); }
