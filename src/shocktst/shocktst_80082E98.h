// The entry of SHOCKTST, the vibration test.
#pragma once

struct task_object;

task_object* shocktst_entry();
