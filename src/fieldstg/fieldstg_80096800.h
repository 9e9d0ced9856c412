// The actors' look: each frame an actor steps the frame list of its animation and facing,
// streams a new frame image into its sheet's place in video memory, and is drawn in the map
// layer's depth-sorted list with its shadow. Not the actor task itself; field_actor.h declares
// the step (field_actor_animate) and the drawing routine (field_actor_draw).
#pragma once
#include <cstdint>

enum : int32_t {
    FIELD_ANIM_RECORD_BYTES = 12, // {number, five frame-list entry indices}; number 0 ends a table
    FIELD_ANIM_QUAD_BYTES = 16,   // {duration, image entry index, x offset, y offset}
    FIELD_ANIM_END = -1,          // a duration that ends the animation
    FIELD_ANIM_RESTART = 0,       // a duration that starts the list again
    FIELD_ANIM_HELD = 0x7FFFFF,   // the timer of an ended animation
    FIELD_ANIM_FACINGS = 5,       // facings 5 to 7 draw the lists of 3 to 1 mirrored
    FIELD_SHADOW_W = 32,
    FIELD_SHADOW_H = 16,
};

// The animation-table entry of a kind-2 actor for an animation number.
int32_t field_anim_entry_kind2(int32_t anim);
