// The slide's start and step, shared by every overlay's copy; the copies pass their variant.
#include "src/screens/slide.h"

#include "port/game/patches.h"
#include "src/main/sound.h"

namespace {

enum : uint32_t { SOUND_OPEN = 0x40019 };

} // namespace

void slide_start_variant(slide_record* slide, int32_t from, int32_t to, int32_t frames, slide_variant variant) {
    if (from == to) return;
    if (variant == SLIDE_FRAMES_THROUGH_FADE_STEPS) frames = patch_fade_steps(frames);
    // The overlays' own callers always pass a frame or more; a count of 0 would divide by zero.
    if (frames < 1) frames = 1;
    if (variant == SLIDE_OPEN_SOUND) sound_module.sound_play(SOUND_OPEN);
    slide->frames = frames;
    slide->value = from;
    slide->fixed_value = (int32_t)((uint32_t)from << 8);
    slide->target = to;
    // The distance in 8.8 wraps at 32 bits as the console's does; the division truncates.
    slide->step = (int32_t)(((uint32_t)to - (uint32_t)from) << 8) / frames;
    slide->active = 1;
}

void slide_start(slide_record* slide, int32_t from, int32_t to, int32_t frames) {
    slide_start_variant(slide, from, to, frames, SLIDE_PLAIN);
}

int32_t slide_step(slide_record* slide) {
    if (!slide->active) return 1;
    slide->fixed_value = (int32_t)((uint32_t)slide->fixed_value + (uint32_t)slide->step);
    slide->value = slide->fixed_value >> 8;
    // A step truncated to 0 arrives at once in either direction: a move down with a step of 0
    // would otherwise never pass its target.
    const bool arrived = slide->step > 0   ? slide->value > slide->target
                         : slide->step < 0 ? slide->value < slide->target
                                           : true;
    if (!arrived) return 0;
    slide->value = slide->target;
    slide->active = 0;
    return 1;
}
