// The lab's skill view: a creature's set skills (and with "all skills" every other learned
// skill) in a list of three rows, and for the skill under the cursor its name, level, the
// creature's stats in that form and its six technique slots. It changes nothing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/task.h"
#include "src/screens/window_frame.h"
#include "src/stgvxlab/stgvxlab_80084000.h"

enum : int32_t {
    LAB_VIEW_PLACES = 28,
    LAB_VIEW_PLACE_TITLE = 0,
    LAB_VIEW_PLACE_ROWS = 1, // to 3
    LAB_VIEW_PLACE_NAME = 4,
    LAB_VIEW_PLACE_LEVEL_LABEL = 5,
    LAB_VIEW_PLACE_TECHNIQUES = 6, // to 11
    LAB_VIEW_PLACE_STATS = 12,     // to 24: stats 6 to 18
    LAB_VIEW_PLACE_LEVEL = 25,
    LAB_VIEW_PLACE_CURSOR = 26,
    LAB_VIEW_PLACE_SCROLLBAR = 27,
    LAB_VIEW_ROWS = 3,
    LAB_VIEW_BROWSING = 2,
    LAB_VIEW_CURSOR_HIDDEN = 4,
    LAB_VIEW_CURSOR_SHOWN = 5,
};

struct lab_skill_view_record {
    task_object task;
    int32_t list_all;
    int32_t creature;
    int32_t layer_key;
    int32_t ot_base;
    window_anim panel;
    int32_t list[LAB_VIEW_LIST_MOST];
    int32_t first; // the first visible entry
    int32_t count;
    int32_t row; // 0 to 2; the skill settings screen reads and sets it as its cursor
    int32_t closable;
    void (*lab_skill_view_close)(lab_skill_view_record* view);
};
static_assert(offsetof(lab_skill_view_record, panel) == sizeof(task_object) + 16);

task_object* lab_skill_view_new(int32_t creature, int32_t list_all, int32_t closable);
void lab_skill_view_task(task_object* task, void* work);
void lab_skill_view_step(lab_skill_view_record* view);
void lab_skill_view_close(lab_skill_view_record* view);
void lab_skill_view_fill(lab_skill_view_record* view);
void lab_skill_view_draw(lab_skill_view_record* view);

// The stats, level and technique slots of a creature's skill in the windows from the places
// given (the skill view's and the chooser's details): name, level label, level number, six
// technique names and the 13 stats. A zero id hides them.
struct lab_skill_details_places {
    int32_t name, level_label, level, techniques, stats;
};
void lab_skill_details_fill(task_object* task, const lab_skill_details_places& at, int32_t creature, int32_t skill);
// The box round a skill's details (the skill view's and the chooser's), of this port's choosing.
extern const screen_box lab_skill_details_box;
// The technique icons of the creature's skill at (x, y + 14 x slot).
void lab_skill_icons_draw(int32_t creature, int32_t skill, int32_t x, int32_t y, int32_t depth);
