// The moving pieces of map 0x25F (WSTAG680, script object 814): eleven animated pieces in
// seven groups that step forward each time their walk cycle ends, three sliders that
// accelerate, and the push that carries the field player along.
#pragma once
#include <cstdint>

#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/main/task.h"
#include "src/wstag/wstag_frame_list.h"

enum : int32_t {
    WSTAG680_ACTOR_BYTES = 448,
    WSTAG680_PIECES = 11,
    WSTAG680_SLIDERS = 3,
    WSTAG680_GROUP_FIRST = 829, // commands 829 to 835: groups 1 to 7
    WSTAG680_GROUP_LAST = 835,
    WSTAG680_PUSH = 891,
    WSTAG680_STOP_Y = 400,      // a piece or slider past it stops
    WSTAG680_PUSH_FRAMES = 122, // of one push: counts 0 to 121
    WSTAG680_PUSH_SPEED_STEP = 64,
    WSTAG680_SLIDER_STEP = 128, // per tick, into the slider's accumulator
};
enum : uint32_t { WSTAG680_GROUP_SOUND = 0xEC0001 };

// A step of a walk list: a step whose image is 255 ends the list, and its advance is the
// distance a piece moves forward each time the list wraps.
struct wstag680_walk_step {
    int16_t image;
    uint8_t duration; // 1/60 s
    uint8_t advance;
};
static_assert(sizeof(wstag680_walk_step) == 4);
// The walk list of each animated piece, in table order; in the overlay's data, so each load of
// the map starts from it.
extern const wstag680_walk_step* wstag680_slot_lists[WSTAG680_PIECES];

struct wstag680_piece {
    int32_t pending_advance;
    int16_t active;
    int16_t group; // the piece's type
    frame_list_state state;
    map_piece* piece;
};

struct wstag680_slider {
    int16_t active;
    int16_t speed; // the accumulator: 1/256 pixel per frame, wraps at 16 bits
    map_piece* piece;
};

struct wstag680_actor {
    task_object task;
    wstag680_piece pieces[WSTAG680_PIECES];
    wstag680_slider sliders[WSTAG680_SLIDERS];
    int32_t push_count;
    int16_t push_active;
    int16_t push_speed;
};
static_assert(sizeof(wstag680_actor) <= WSTAG680_ACTOR_BYTES);

void wstag680_pieces_actor(task_object* task, void* work);
// The constructor of object 814: registered under the id.
task_object* wstag680_spawn_actor(int32_t id);
// Commands 829 to 835 start a group (and some a slider), 891 the push; others and a null task do
// nothing.
void wstag680_pieces_command(task_object* task, int32_t a, int32_t b);
