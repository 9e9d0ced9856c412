// The entry of STVXNAME, the creature name entry: a stand-in until the stage is built, an idle stage task.
#include "src/stvxname/stvxname_80083084.h"

#include "src/main/standin_calls.h"

task_object* stvxname_entry() { return standin_stage_task("stvxname_entry"); }
