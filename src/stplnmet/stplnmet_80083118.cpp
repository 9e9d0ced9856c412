// The entry of STPLNMET, the new game set-up: a stand-in until the stage is built, an idle stage task.
#include "src/stplnmet/stplnmet_80083118.h"

#include "src/main/standin_calls.h"

task_object* stplnmet_entry() { return standin_stage_task("stplnmet_entry"); }
