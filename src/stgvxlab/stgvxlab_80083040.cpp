// The entry of STGVXLAB, the lab: a stand-in until the stage is built, an idle stage task.
#include "src/stgvxlab/stgvxlab_80083040.h"

#include "src/main/standin_calls.h"

task_object* stgvxlab_entry() { return standin_stage_task("stgvxlab_entry"); }
