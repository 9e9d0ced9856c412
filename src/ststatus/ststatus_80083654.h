// The entry of STSTATUS, the status screens.
#pragma once

struct task_object;

task_object* ststatus_entry();
