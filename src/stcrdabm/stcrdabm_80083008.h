// The card album stage: its copy of the fade, its scene task and its entry.
#pragma once

struct task_object;

// The overlay's fade: drawn into the screen's layer at depth 0; its start, step and drawing are
// the game's fade (src/main/fade.h).
task_object* stcrdabm_fade_new();
void stcrdabm_scene(task_object* task, void* work);
task_object* stcrdabm_entry();
