// The entry of STCRDABM, the card album: a stand-in until the stage is built, an idle stage task.
#include "src/stcrdabm/stcrdabm_80083BD0.h"

#include "src/main/standin_calls.h"

task_object* stcrdabm_entry() { return standin_stage_task("stcrdabm_entry"); }
