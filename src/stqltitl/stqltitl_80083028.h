// The entry of STQLTITL, the title.
#pragma once

struct task_object;

task_object* stqltitl_entry();
