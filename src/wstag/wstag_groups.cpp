// The groups of stage scripts the framework runs, one per file of descriptors, and the numbering
// of their descriptors and events across the groups.
#include "src/wstag/wstag.h"

#include "runtime/core/log.h"

// Joins the groups' descriptors and events into two continuous numberings, each running through
// the groups in the order of wstag_groups. The totals give the range of valid numbers, the _at
// functions turn a number into an entry, and the _index functions turn an entry's address back
// into its number. Nothing is cached: each call walks the groups again and relies on the counts in
// their records.
extern const wstag_group wstag_shape_group;
extern const wstag_group wstag_scenery_group;
extern const wstag_group wstag_prompt_maps_group;
extern const wstag_group wstag_piece_maps_group;
extern const wstag_group wstag_mode45_maps_group;
extern const wstag_group wstag_special_maps_group;
extern const wstag_group wstag_paired_areas_group;
extern const wstag_group wstag_story_maps_26b_2db_group;
extern const wstag_group wstag_paired_areas_247_2cc_group;
extern const wstag_group wstag_maze_maps_group;
extern const wstag_group wstag_scene_maps_group;
extern const wstag_group wstag_actor_maps_246_25f_group;
extern const wstag_group wstag_mode45_maps_28a_29f_group;

// The order fixes the numbers: moving a group, or adding one before the end, renumbers the entries
// of the groups after it.
const wstag_group* const wstag_groups[] = {
    &wstag_shape_group,
    &wstag_scenery_group,
    &wstag_prompt_maps_group,
    &wstag_piece_maps_group,
    &wstag_mode45_maps_group,
    &wstag_special_maps_group,
    &wstag_paired_areas_group,
    &wstag_story_maps_26b_2db_group,
    &wstag_paired_areas_247_2cc_group,
    &wstag_maze_maps_group,
    &wstag_scene_maps_group,
    &wstag_actor_maps_246_25f_group,
    &wstag_mode45_maps_28a_29f_group,
};
const int32_t wstag_group_count = sizeof wstag_groups / sizeof wstag_groups[0];

int32_t wstag_desc_total() {
    int32_t n = 0;
    for (int32_t g = 0; g < wstag_group_count; g++) n += wstag_groups[g]->desc_count;
    return n;
}

const wstag_desc& wstag_desc_at(int32_t i) {
    for (int32_t g = 0; g < wstag_group_count; g++) {
        // i is made relative to each group in turn: with counts 3 and 5, number 4 fails in the
        // first group, becomes 1 and names the second group's descs[1]. A negative number never
        // rises, so it ends in port_fatal.
        if (i >= 0 && i < wstag_groups[g]->desc_count) return wstag_groups[g]->descs[i];
        i -= wstag_groups[g]->desc_count;
    }
    port_fatal("wstag: no stage script numbered %d", (int)i);
}

// Compares addresses, not contents, so a copy of a descriptor gives -1. With counts 3 and 5, the
// second group's descs[1] gives 3 + 1 = 4.
int32_t wstag_desc_index(const wstag_desc* d) {
    int32_t base = 0;
    for (int32_t g = 0; g < wstag_group_count; g++) {
        const wstag_group& group = *wstag_groups[g];
        for (int32_t i = 0; i < group.desc_count; i++)
            if (&group.descs[i] == d) return base + i;
        base += group.desc_count;
    }
    return -1;
}

int32_t wstag_event_total() {
    int32_t n = 0;
    for (int32_t g = 0; g < wstag_group_count; g++) n += wstag_groups[g]->event_count;
    return n;
}

const wstag_event& wstag_event_at(int32_t n) {
    for (int32_t g = 0; g < wstag_group_count; g++) {
        // A number equal to the group's count goes on as 0 into the next group, and an empty group
        // is passed over.
        if (n >= 0 && n < wstag_groups[g]->event_count) return wstag_groups[g]->events[n];
        n -= wstag_groups[g]->event_count;
    }
    port_fatal("wstag: no stage-script event numbered %d", (int)n);
}

int32_t wstag_event_index(const wstag_event* e) {
    int32_t base = 0;
    for (int32_t g = 0; g < wstag_group_count; g++) {
        const wstag_group& group = *wstag_groups[g];
        for (int32_t i = 0; i < group.event_count; i++)
            if (&group.events[i] == e) return base + i;
        base += group.event_count;
    }
    return -1;
}
