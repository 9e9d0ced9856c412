// The entry of SHOCKTST, the vibration test: a stand-in until the stage is built, an idle stage task.
#include "src/shocktst/shocktst_80082E98.h"

#include "src/main/standin_calls.h"

task_object* shocktst_entry() { return standin_stage_task("shocktst_entry"); }
