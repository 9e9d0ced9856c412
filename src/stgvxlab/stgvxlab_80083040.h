// The entry of STGVXLAB, the lab.
#pragma once

struct task_object;

task_object* stgvxlab_entry();
