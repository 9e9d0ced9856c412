// The entry of STGMCARD, the memory-card screen: a stand-in until the stage is built, an idle stage task.
#include "src/stgmcard/stgmcard_80082DC8.h"

#include "src/main/standin_calls.h"

task_object* stgmcard_entry() { return standin_stage_task("stgmcard_entry"); }
