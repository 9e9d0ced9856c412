// The entry of SOUNDTST, the sound test: a stand-in until the stage is built, an idle stage task.
#include "src/soundtst/soundtst_80084410.h"

#include "src/main/standin_calls.h"

task_object* soundtst_entry() { return standin_stage_task("soundtst_entry"); }
