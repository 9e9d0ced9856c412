// The entry of STGTRAIN, training: a stand-in until the stage is built, an idle stage task.
#include "src/stgtrain/stgtrain_80083AC0.h"

#include "src/main/standin_calls.h"

task_object* stgtrain_entry() { return standin_stage_task("stgtrain_entry"); }
