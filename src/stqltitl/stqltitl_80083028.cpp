// The entry of STQLTITL, the title: a stand-in until the stage is built, an idle stage task.
#include "src/stqltitl/stqltitl_80083028.h"

#include "src/main/standin_calls.h"

task_object* stqltitl_entry() { return standin_stage_task("stqltitl_entry"); }
