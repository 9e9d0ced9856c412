// The entry of CARDGAME, the card battle: a stand-in until the stage is built, an idle stage task.
#include "src/cardgame/cardgame_80095E2C.h"

#include "src/main/standin_calls.h"

task_object* cardgame_entry() { return standin_stage_task("cardgame_entry"); }
