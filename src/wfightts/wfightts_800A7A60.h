// The entry of WFIGHTTS, the battle viewer.
#pragma once

struct task_object;

// The viewer's main task, unregistered, with eleven child places.
task_object* wfightts_800A7A60();
