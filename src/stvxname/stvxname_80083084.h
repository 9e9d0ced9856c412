// The entry of STVXNAME, the creature name entry.
#pragma once

struct task_object;

task_object* stvxname_entry();
