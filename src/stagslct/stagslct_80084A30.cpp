// The entry of STAGSLCT, the stage select: a stand-in until the stage is built, an idle stage task.
#include "src/stagslct/stagslct_80084A30.h"

#include "src/main/standin_calls.h"

task_object* stagslct_entry() { return standin_stage_task("stagslct_entry"); }
