// The entry of STCRDDEK, the deck editor.
#pragma once

struct task_object;

task_object* stcrddek_entry();
