// The field's screen transitions and screens: the title card, the closing iris, the battle
// transition, fades and window animations, the field menu and field screens. Their code is a
// stand-in (field_transitions_standin.cpp, field_menu_standin.cpp) until they are built.
#pragma once
#include <cstdint>

struct task_object;
struct field_main;

enum : int32_t {
    FIELD_TITLE_SHOWN = 2, // the title card's state once the screen may open
    FADE_DONE = 2,         // a fade task's state once its fade has ended
};

// The title card (kind 0: no title); it sets transition_running. Sub-state 1 opens the screen.
task_object* field_transition_new(int32_t kind);
void field_exit_iris(field_main* main);
void field_battle_transition(field_main* main, void* work);
task_object* fade_new(int32_t layer_key);
// Starts a fade out (out 1) or in (out 0) over steps.
void fade_start(task_object* fade, int32_t out, int32_t steps);
void window_anim_start(void* anim, int32_t open);
int32_t window_anim_step(void* anim);

task_object* fieldmenu_open(int32_t layer_key, int32_t cursor);
task_object* fieldscreen_open(int32_t layer_key, int32_t b);
