// The two small games of the map objects: the hidden spots, where digging may start a battle,
// and the gauge game (declared in field_map_tasks.h).
#pragma once
#include <cstdint>

#include "src/fieldstg/field.h"
#include "src/main/draw_objects.h"

struct field_actor;
struct map_piece;

enum : int32_t {
    FIELD_SPOTS_CLASS = 11,
    FIELD_SPOTS_MAX = 32,
    FIELD_SPOT_REST_FRAME = 56,
    FIELD_SPOT_REACH = 10,      // pixels from a spot within which the player digs
    FIELD_SPOT_FAR_X = 999,     // spots beyond this x are dug by the map effects' command
    FIELD_SPOT_FILE = 971,
    FIELD_SPOT_RESULT_TICKS = 20,
    FIELD_SPOT_HINT_TICKS = 120,
    FIELD_GAUGE_ROWS = 9,       // rows 0 to 7 drawn at random, row 8 once the map's games are used up
    FIELD_GAUGE_ROW_BYTES = 13,
    FIELD_GAUGE_EMPTY_ROW = 8,
    FIELD_GAUGE_TOP = 0x3000,
    FIELD_GAUGE_STEP = 256,
    FIELD_GAUGE_WAIT = 90,
    FIELD_GAUGE_END_WAIT = 59,
    FIELD_GAUGE_STANDING = 72, // the player's sub-state during the game
};

constexpr uint32_t FIELD_SPOT_DIG_SOUND = 0x80045C44;

// A hidden spot: the map piece of type 0xFF it stands for.
struct field_spot {
    int32_t frame;
    int32_t piece;
    int32_t x, y;
    int32_t chosen;
};

// The hidden-spot task's own fields.
struct field_spots {
    task_object task;
    map_piece* pieces;
    int32_t count;
    field_spot spots[FIELD_SPOTS_MAX];
    int32_t investigated;
    field_actor* digger;
    int32_t ticks;      // since the investigation began
    int32_t list_index; // the spot piece's frame list
    int32_t list_left;
    int32_t with_result; // 0: a dig without battle or hint
    int32_t result_done;
};

// The gauge game's own fields.
struct field_gauge {
    task_object task;
    int32_t x, y;
    int32_t row;
    int32_t value;
    int32_t step;
    int32_t direction; // 1 up, -1 down
    int32_t ticks;
    int32_t result;
    sprite_object sprite; // of its frame
};

// The result rows of the gauge game: 2-bit cells, four to a byte (the game's data).
extern uint8_t field_gauge_rows[FIELD_GAUGE_ROWS][FIELD_GAUGE_ROW_BYTES];

void field_spots_task(task_object* task, void* work);
// The player's confirm at the point: the first spot within reach of it, in list order, is
// dug with its battle or hint (unless a dig is under way). 1 when a spot was within reach.
int32_t field_spots_investigate(field_actor* digger, const int32_t* point);
// The map effects' dig: every spot beyond x 999 in turn is dug by the digger, without a
// battle or a hint.
void field_spots_dig_far(field_actor* digger);
void field_gauge_task(task_object* task, void* work);

// Draws frame of the sprite bank entry at (x, y) into the map layer's ordering-table entry with
// its picture and palette row: bank 0x1600001 from (576, 256), the others from (512, 256);
// follow makes it move with the scroll.
// Leaves the current sprite object as it found it. Nothing without the map layer or the bank.
void field_draw_sprite(int32_t entry, int32_t frame, int32_t x, int32_t y, int32_t ot_entry, int32_t palette_row,
                       int32_t follow);
