// The stage scripts' map-piece animators: channels bound to the last piece of a type, the image
// animator that cycles the piece types 1 to 4 (WSTAG310 and WSTAG311) and the animator that
// writes one list into every piece of type 1 (WSTAG730 and WSTAG731).
#pragma once
#include <cstdint>

#include "src/fieldstg/field.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/main/task.h"
#include "src/wstag/wstag_frame_list.h"

enum : int32_t {
    WSTAG_TILE_TASK_BYTES = 144,
    WSTAG_TILE_TYPES = 4, // piece types 1 to 4
    WSTAG_ALL_OF_TYPE_BYTES = 136,
    WSTAG_ALL_OF_TYPE_PIECE = 1,
};

// A map piece and the stepper of the list that drives it.
struct wstag_channel {
    map_piece* piece;
    frame_list_state state;
};

struct wstag310_tile {
    task_object task;
    frame_list_state steppers[WSTAG_TILE_TYPES];
};
static_assert(sizeof(wstag310_tile) <= WSTAG_TILE_TASK_BYTES);

struct wstag730_animator {
    task_object task;
    frame_list_state stepper;
};
static_assert(sizeof(wstag730_animator) <= WSTAG_ALL_OF_TYPE_BYTES);

// Calls visit(piece) for each piece whose type is in [first, last] in the current map's table, in
// table order; the table ends at the record whose margin byte is 0.
template <class Visit> void wstag_pieces_of_types(int32_t first, int32_t last, Visit visit) {
    for (auto* p = (map_piece*)const_cast<uint8_t*>(field_stage_info.map_sprites); p && p->margin; p++)
        if (p->type >= first && p->type <= last) visit(p);
}
// The same for the pieces of one type.
template <class Visit> void wstag_pieces_of_type(int32_t type, Visit visit) { wstag_pieces_of_types(type, type, visit); }
// The last piece of the type in the current map's table; null when there is none.
map_piece* wstag_last_piece(int32_t type);
// Logs that a task found fewer of the map's pieces than it drives, when it binds them: it leaves
// the missing ones out, since the map is the game's data and a piece may lack.
void wstag_log_missing_pieces(const task_object* task, const char* what, int32_t found, int32_t wanted);
// Binds the channel to the last piece of the type and resets it on the list.
void wstag_channel_bind(wstag_channel* channel, int32_t type, const frame_list_entry* list);

extern const frame_list_entry wstag730_list[];

void wstag310_tile_task(task_object* task, void* work);
task_object* wstag310_tile_new();
void wstag730_piece_animator(task_object* task, void* work);
task_object* wstag730_piece_animator_new();
