// The entry of STSTATUS, the status screens: a stand-in until the stage is built, an idle stage task.
#include "src/ststatus/ststatus_80083654.h"

#include "src/main/standin_calls.h"

task_object* ststatus_entry() { return standin_stage_task("ststatus_entry"); }
