// The entry of STAGSLCT, the stage select.
#pragma once

struct task_object;

task_object* stagslct_entry();
