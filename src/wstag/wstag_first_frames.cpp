// What the stage tasks with scenery start on their first frame besides their event: the image
// animator, the sprite tasks of the sprite records and, after event 681 of map 0x219, the two
// prop actors.
#include <cstdint>
#include <iterator>

#include "src/wstag/wstag.h"
#include "src/wstag/wstag_piece_animators.h"
#include "src/wstag/wstag_prop_actor.h"
#include "src/wstag/wstag_sprite_task.h"

namespace {

enum : int32_t {
    ANIMATOR_PLACE = 0,
    PROP_A_PLACE = 1,
    PROP_B_PLACE = 2,
    WSTAG310_SPRITES_PLACE = 3,
    WSTAG735_SPRITES_PLACE = 0,
    PROPS_EVENT = 681,
};

void wstag310_first_frame(task_object* stage, int32_t) {
    field_place(stage, ANIMATOR_PLACE) = wstag310_tile_new();
    wstag_sprite_records_create(stage, WSTAG310_SPRITES_PLACE, 0, WSTAG_PRESENT_AT_0);
}

// The props come with event 681, after it.
void wstag310_props(task_object* stage, int32_t event) {
    if (event != PROPS_EVENT) return;
    field_place(stage, PROP_A_PLACE) = wstag310_prop_new(WSTAG_PROP_A);
    field_place(stage, PROP_B_PLACE) = wstag310_prop_new(WSTAG_PROP_B);
}

void wstag311_first_frame(task_object* stage, int32_t) {
    field_place(stage, ANIMATOR_PLACE) = wstag310_tile_new();
    wstag_sprite_records_create(stage, WSTAG310_SPRITES_PLACE, WSTAG_SPRITE_CLASS, WSTAG_PRESENT_LATE_AT_2);
}

void wstag730_first_frame(task_object* stage, int32_t) {
    field_place(stage, ANIMATOR_PLACE) = wstag730_piece_animator_new();
}

void wstag735_first_frame(task_object* stage, int32_t) {
    wstag_sprite_records_create(stage, WSTAG735_SPRITES_PLACE, WSTAG_SPRITE_CLASS, WSTAG_PRESENT_AT_0);
}

const wstag_first_frame first_frames[] = {
    {"WSTAG310", wstag310_first_frame}, {"WSTAG310", wstag310_props, true}, {"WSTAG311", wstag311_first_frame},
    {"WSTAG730", wstag730_first_frame}, {"WSTAG731", wstag730_first_frame}, {"WSTAG735", wstag735_first_frame},
    {"WSTAG736", wstag735_first_frame},
};

} // namespace

// The shape-only overlays' scenery: a group of first frames alone (their descriptors are the
// shape group's).
extern const wstag_group wstag_scenery_group;
const wstag_group wstag_scenery_group = {nullptr, 0, nullptr, 0, first_frames, (int32_t)std::size(first_frames)};
