// STAGSLCT, the stage select: the developer hub that lists the menu stages and the field maps
// with their debug names and jumps to the chosen one, and switches random encounters, the
// language, the game mode, two debug values and the party's levels.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    STAGE_SELECT_ROWS = 297,   // before the end row
    STAGE_SELECT_VISIBLE = 14, // rows on the screen at most
    STAGE_SELECT_PLACES = 39,
    STAGE_SELECT_MAP = 0x1500,
    STAGE_SELECT_MODE_MAP = 0x0300, // a row of this map only sets the game mode
    STAGE_SELECT_LIST_END = -1,
    STAGE_SELECT_LANGUAGES = 7,
};

// One row of the list: Shift-JIS name and text, the map it requests (0: a separator or a
// section header) and its scene parameter.
struct stage_select_row {
    const char* name;
    const char* text;
    int32_t map;
    int32_t param;
};
static_assert(sizeof(stage_select_row) == 24);

struct stage_select_record {
    task_object task;
    int32_t cursor_row; // on the screen, 0 to visible_rows - 1
    int32_t first_row;  // the list row at the top of the screen
    int32_t visible_rows;
    int32_t row_count;
    int32_t version_shown;
};
static_assert(offsetof(stage_select_record, cursor_row) == sizeof(task_object));
static_assert(sizeof(stage_select_record) <= 160);

// The list and its end row.
extern stage_select_row stagslct_stage_list[STAGE_SELECT_ROWS + 1];
extern const char* stagslct_language_names[STAGE_SELECT_LANGUAGES];

task_object* stagslct_entry();
void stagslct_scene(task_object* task, void* work);
void stage_select_task(task_object* task, void* work);
// Ten bytes of text as full-width Shift-JIS: digits and capitals as their full-width forms, "-"
// as a dash, anything else a full-width space. out holds 21 bytes.
void stagslct_full_width(char* out, const uint8_t* ascii);
