// The entry of FIGHTSTG, the battle.
#pragma once

struct task_object;

task_object* fightstg_entry();
