// The entry of STCRDSHP, the card shop: a stand-in until the stage is built, an idle stage task.
#include "src/stcrdshp/stcrdshp_80087CD4.h"

#include "src/main/standin_calls.h"

task_object* stcrdshp_entry() { return standin_stage_task("stcrdshp_entry"); }
