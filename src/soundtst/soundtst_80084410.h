// The entry of SOUNDTST, the sound test.
#pragma once

struct task_object;

task_object* soundtst_entry();
