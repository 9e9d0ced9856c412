// The entry of STITSHOP, the item shop: a stand-in until the stage is built, an idle stage task.
#include "src/stitshop/stitshop_80083318.h"

#include "src/main/standin_calls.h"

task_object* stitshop_entry() { return standin_stage_task("stitshop_entry"); }
