// The entry of STGTRAIN, training.
#pragma once

struct task_object;

task_object* stgtrain_entry();
