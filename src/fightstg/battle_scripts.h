// What the battle's animation side offers the rest of the battle: the battle clock, the battle
// overlay's own fade, the animation-script task and the scene's pose of a fighter's model.
#pragma once
#include <cstdint>

#include "src/fightstg/battle.h"

// The animation steps of this frame, set by the clock.
extern int32_t battle_frame_step;
// 0 normal, 1 paused, 2 slow, 3 double speed; any other value runs as normal.
extern int32_t battle_clock_mode;
// Frame ticks the slow clock carries over to the next frames.
extern int32_t battle_clock_remainder;
enum : int32_t {
    BATTLE_CLOCK_NORMAL = 0,
    BATTLE_CLOCK_PAUSED = 1,
    BATTLE_CLOCK_SLOW = 2,
    BATTLE_CLOCK_DOUBLE = 3,
};

// Advances the battle clock: sets battle_frame_step for this frame.
void battle_clock_tick();
// Sets the clock's mode, drops the slow clock's carried ticks and sets this frame's step at once.
void battle_clock_set_mode(int32_t mode);

// The battle overlay's copy of the full-screen fade, drawn on layer 0x1006.
task_object* battle_effect2_new();
// The opening camera sweep of a battle.
task_object* battle_effect3_new();

enum : int32_t {
    BATTLE_FADE_DONE = 2, // a battle fade task's state once its fade is done
    BATTLE_FADE_LAYER = 0x1006,
};

struct fade_task_record;
// Starts a fade: direction 0 darkens, 1 brightens, over steps steps (through the fast-transitions
// setting); the task reaches BATTLE_FADE_DONE once the fade is done.
void fightstg_8008A83C(task_object* fade, int32_t direction, int32_t steps);
void fightstg_8008A8C4(fade_task_record* fade);
void fightstg_8008AA08(task_object* task, void* work);

// A new animation-script task with 16 child places; its creator fills its fields.
battle_anim_task* battle_anim_new();
// The defeat animation.
task_object* battle_anim2_new();

// Sets the idle word of the scene's model of a side key: 1 the weak pose, 0 the normal one.
void battle_scene_pose(task_object* scene, int32_t key, int32_t pose);

// The animated marker of the battle menus' list cursor, run as the frame draw hook with the
// cursor's console address as its object word.
void battle_cursor_bar_hook(int32_t cursor);
