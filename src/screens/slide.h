// The slide that the menu overlays carry: a linear move of one value from a start to a target
// over a number of frames, stepped once a frame by its owner. Not the window animation
// (src/main/fade.h), which opens and closes windows.
#pragma once
#include <cstddef>
#include <cstdint>

struct slide_record {
    int32_t frames;
    int32_t spare;
    int32_t value;       // whole units: what the owner draws with
    int32_t fixed_value; // 8.8
    int32_t target;
    int32_t step;   // 8.8, added per step
    int32_t active; // 1 while moving, 0 once arrived
};
static_assert(sizeof(slide_record) == 28);
static_assert(offsetof(slide_record, active) == 24);

// The overlays' copies differ only in how a move starts.
enum slide_variant : int32_t {
    SLIDE_PLAIN = 0,
    SLIDE_FRAMES_THROUGH_FADE_STEPS = 1, // the frame count follows the fast-transitions setting
    SLIDE_OPEN_SOUND = 2,                // a move starts with the window-open sound
};

// Equal from and to leave the record untouched, its active flag included.
void slide_start_variant(slide_record* slide, int32_t from, int32_t to, int32_t frames, slide_variant variant);
void slide_start(slide_record* slide, int32_t from, int32_t to, int32_t frames);
// 1 on arrival or when not moving, 0 while still moving.
int32_t slide_step(slide_record* slide);
