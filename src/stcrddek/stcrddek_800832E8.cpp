// The entry of STCRDDEK, the deck editor: a stand-in until the stage is built, an idle stage task.
#include "src/stcrddek/stcrddek_800832E8.h"

#include "src/main/standin_calls.h"

task_object* stcrddek_entry() { return standin_stage_task("stcrddek_entry"); }
