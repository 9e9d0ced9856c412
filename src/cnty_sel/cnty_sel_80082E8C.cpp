// The entry of CNTY_SEL, the country (language) select: a stand-in until the stage is built, an idle stage task.
#include "src/cnty_sel/cnty_sel_80082E8C.h"

#include "src/main/standin_calls.h"

task_object* cnty_sel_entry() { return standin_stage_task("cnty_sel_entry"); }
