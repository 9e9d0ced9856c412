// The game's entry and endless frame loop.
#pragma once

struct task_object;

// The root of the task tree; null until the loop's next pass starts a scene.
extern task_object* game_root_task;

void game_main();

// One pass of game_main's endless loop, in two halves so that a test can look at the frame's
// drawing before it ends: a new scene when the last one ended, then the task tree's run;
// then the frame's end, the pads, the random numbers, the disc and the sound.
void game_run_tasks();
void game_end_pass();
