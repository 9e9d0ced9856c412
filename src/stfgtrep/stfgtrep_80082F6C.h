// The entry of STFGTREP, the battle report.
#pragma once

struct task_object;

task_object* stfgtrep_entry();
