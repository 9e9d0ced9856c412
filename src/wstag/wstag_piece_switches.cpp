// The stage scripts' work on whole sets of map pieces: the switch object, the hiding of the
// type-10 pieces and the copy of a story flag into the type-1 pieces.
#include "src/wstag/wstag_piece_switches.h"

#include <initializer_list>

#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/wstag/wstag_piece_animators.h"

namespace {

enum : int32_t {
    LATE_MODE_ABOVE = 21,
    LATE_PIECE_TYPE = 10,
    FLAG_PIECE_TYPE = 1,
    COPIED_FLAG = 0x1A0A,
};

void show_types(int32_t first, int32_t second, uint8_t visible) {
    for (int32_t type : {first, second}) wstag_pieces_of_type(type, [&](map_piece* p) { p->visible = visible; });
}

} // namespace

void wstag325_switch_task(task_object* task, void*) {
    switch (task->state) {
    case TASK_STATE_START: task->next_state(task); break;
    case WSTAG_SWITCH_FIRST:
        show_types(1, 2, 1);
        show_types(3, 4, 0);
        break;
    case WSTAG_SWITCH_SECOND:
        show_types(1, 2, 0);
        show_types(3, 4, 1);
        break;
    default: break;
    }
}

task_object* wstag325_switch_new(int32_t id) {
    return task_create_registered(wstag325_switch_task, WSTAG325_SWITCH_BYTES, 0, id);
}

void wstag325_switch_command(task_object* task, int32_t a, int32_t) {
    if (task && a == WSTAG_SWITCH_TO_SECOND) task->set_state(task, WSTAG_SWITCH_SECOND);
}

void wstag320_hide_late_pieces() {
    if (gamestate_data.game_mode <= LATE_MODE_ABOVE) return;
    wstag_pieces_of_type(LATE_PIECE_TYPE, [](map_piece* p) { p->visible = 0; });
}

void wstag421_copy_flag() {
    const uint8_t set = gamestate_flags.gamestate_flag_test(COPIED_FLAG, 1) ? 1 : 0;
    wstag_pieces_of_type(FLAG_PIECE_TYPE, [&](map_piece* p) { p->mode = set; });
}
