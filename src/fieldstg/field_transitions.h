// The field's screen transitions and screens: the area title card, the closing iris and the
// battle transition (fieldstg_80098000), with the fades and window animations of the main
// executable (src/main/fade.h) and the field menu and inn it opens (src/main/field_screens.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/field_screens.h"
#include "src/main/task.h"

struct field_main;

enum : int32_t {
    FIELD_TITLE_SHOWN = 2, // the title card's state once the screen may open
    FIELD_TITLE_CLASS = 9,
    FIELD_TITLE_BARS = 10,
    FIELD_TITLE_CAPTIONS = 257, // room for a caption of every field map and the end record
    FIELD_TITLE_NAME_FILE = 169,    // + records_language
    FIELD_TITLE_SUBTITLE_FILE = 183, // + records_language
    FIELD_BATTLE_CELLS = 30,
    FIELD_BATTLE_CELL_GONE = 512,
    FIELD_BATTLE_MOVES = 30, // 29 moves and the end record
};

// A bar of the title card. mode 1 moves the left and right edges, 2 the top and bottom ones,
// toward their targets; 0 is at rest.
struct field_title_bar {
    int32_t active;
    int16_t x, y, w, h;
    uint32_t colour; // r, g, b in the low three bytes
    int32_t mode;
    int32_t near_target, far_target;
    int32_t speed; // pixels per frame
    int32_t unused;
};
static_assert(sizeof(field_title_bar) == 36);
static_assert(offsetof(field_title_bar, colour) == 12);

// The captions of a map: entries of the name and subtitle text files; map 0 ends the table.
struct field_title_caption {
    uint8_t name_entry, subtitle_entry;
    int16_t map;
};
static_assert(sizeof(field_title_caption) == 4);

// The title card task; its two places hold the caption windows.
struct field_title_card {
    task_object task;
    field_title_bar bars[FIELD_TITLE_BARS];
    int16_t clip[4]; // x, y, w, h of the closing box
};

// The battle transition's cells (x, y; FIELD_BATTLE_CELL_GONE once taken away) and load step.
struct field_battle_cells_record {
    int32_t cells[FIELD_BATTLE_CELLS][2];
    int32_t load_step;
};

// The battle transition's moves: the cell (column, row) and its coordinate (0 x, 1 y) that
// move, the way (+1 or -1; 0 ends the table) and the coordinate at which the cell is gone.
struct field_battle_move {
    int8_t column, row, axis;
    int8_t direction;
    int32_t limit;
};

// The title card's tables, the game's data from the disc.
extern field_title_bar field_title_bars[FIELD_TITLE_BARS];
extern field_title_caption field_title_captions[FIELD_TITLE_CAPTIONS];
extern field_battle_cells_record field_battle_cells;
// The spiral in which the cells go, compiled in; the end record takes the last cell (2, 3).
extern const field_battle_move field_battle_moves[FIELD_BATTLE_MOVES];

// The title card (kind 0: no title); it sets transition_running. Sub-state 1 opens the screen.
task_object* field_transition_new(int32_t kind);
void field_transition_task(task_object* task, void* work);
void field_exit_iris(field_main* main);
void field_battle_transition(field_main* main, void* work);
