// The game's entry and endless frame loop.
#pragma once

struct task_object;

// The root of the task tree; null until the loop's next pass starts a scene.
extern task_object* game_root_task;

void game_main();
