// The entry of STGMCARD, the memory-card screen.
#pragma once

struct task_object;

task_object* stgmcard_entry();
