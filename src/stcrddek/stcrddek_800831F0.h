// The deck editor stage: its entry, its scene task and its copy of the fade.
#pragma once

struct task_object;

void stcrddek_scene(task_object* task, void* work);
task_object* stcrddek_entry();
// The overlay's fade: drawn into the screen's layer at depth 0; its start, step and drawing
// are the game's fade (src/main/fade.h).
task_object* stcrddek_fade_new();
