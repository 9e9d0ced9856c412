// The lab's skill chart: a party member's four tiers of skill nodes with its learned skills,
// paged with L1 and R1, moved over with the pad, and a skill's description. It changes nothing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/task.h"
#include "src/stgvxlab/stgvxlab_80084000.h"

enum : int32_t {
    LAB_CHART_PLACES = 7,
    LAB_CHART_PLACE_TITLE = 0,
    LAB_CHART_PLACE_TIER = 1,
    LAB_CHART_PLACE_LABEL = 2,
    LAB_CHART_PLACE_EARLIER = 3,
    LAB_CHART_PLACE_LATER = 4,
    LAB_CHART_PLACE_NAME = 5,
    LAB_CHART_PLACE_TEXT = 6,
    LAB_CHART_PANELS = 6,
    LAB_CHART_MOVING = 3,
    LAB_CHART_DESCRIBING = 4,
};

struct lab_chart_record {
    task_object task;
    lab_task_record* lab;
    int32_t layer_key;
    int32_t ot_base;
    int16_t learned[LAB_LEARNED];
    int32_t learned_count;
    int32_t creature;
    int32_t tier;
    int32_t tier_count; // 4
    int32_t target_tier;
    int32_t visible; // visible nodes of the current tier
    lab_chart_view view;
    window_anim panels[LAB_CHART_PANELS]; // the chart, the nodes, the title, the hints, the description, a spare
    int32_t earlier_arrow;
    int32_t later_arrow;
    int32_t position; // in the node, 0 to 4
    int32_t node;     // the visible node under the cursor
    int32_t cursor_mark;
    int32_t cursor_frame;
};
static_assert(offsetof(lab_chart_record, learned) == sizeof(task_object) + 16);

task_object* lab_chart_new(lab_task_record* lab);
void lab_chart_task(task_object* task, void* work);
void lab_chart_step(lab_chart_record* chart);
