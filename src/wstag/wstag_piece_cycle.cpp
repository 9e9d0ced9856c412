// The map-piece animator of maps 0x248 and 0x257 to 0x25A: three looping lists stepped once a
// frame, their images written into every piece of the matching type.
#include "src/wstag/wstag_piece_cycle.h"

#include "src/wstag/wstag_piece_animators.h"

namespace {

enum : int16_t { STEP = 8, REST_IMAGE = 82, REST = 160 };

// Images first..last at 8 units each, then the rest image for 160: 248 units for types 1 and 2,
// 240 for type 3, so type 3 drifts against the other two.
constexpr frame_list_entry type_1[] = {{50, STEP}, {51, STEP}, {52, STEP}, {53, STEP}, {54, STEP}, {55, STEP},
                                       {56, STEP}, {57, STEP}, {58, STEP}, {59, STEP}, {60, STEP}, {REST_IMAGE, REST},
                                       {FRAME_LIST_END, 0}};
constexpr frame_list_entry type_2[] = {{61, STEP}, {62, STEP}, {63, STEP}, {64, STEP}, {65, STEP}, {66, STEP},
                                       {67, STEP}, {68, STEP}, {69, STEP}, {70, STEP}, {71, STEP}, {REST_IMAGE, REST},
                                       {FRAME_LIST_END, 0}};
constexpr frame_list_entry type_3[] = {{72, STEP}, {73, STEP}, {74, STEP}, {75, STEP}, {76, STEP}, {77, STEP},
                                       {78, STEP}, {79, STEP}, {80, STEP}, {81, STEP}, {REST_IMAGE, REST},
                                       {FRAME_LIST_END, 0}};

} // namespace

const frame_list_entry* const wstag555_lists[WSTAG555_TYPES] = {type_1, type_2, type_3};

void wstag555_piece_animator(task_object* task, void*) {
    auto* a = (wstag555_animator*)task;
    switch (task->state) {
    case TASK_STATE_START:
        task->next_state(task);
        for (int32_t t = 0; t < WSTAG555_TYPES; t++) frame_list_reset(&a->steppers[t], wstag555_lists[t]);
        break;
    case 1: {
        int32_t images[WSTAG555_TYPES];
        for (int32_t t = 0; t < WSTAG555_TYPES; t++) images[t] = frame_list_step(&a->steppers[t], wstag555_lists[t]);
        wstag_pieces_of_types(1, WSTAG555_TYPES, [&](map_piece* p) { p->frame = (uint8_t)images[p->type - 1]; });
        break;
    }
    default: break;
    }
}

task_object* wstag555_piece_animator_new() { return task_create(wstag555_piece_animator, WSTAG555_TASK_BYTES, 0); }
