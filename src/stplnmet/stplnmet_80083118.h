// The entry of STPLNMET, the new game set-up.
#pragma once

struct task_object;

task_object* stplnmet_entry();
