/* The deck editor's copy of the on-screen keyboard: its task record, its character grids and
   its routines. */
#ifndef KEYBOARD_H
#define KEYBOARD_H
#include "cdload.h"
#include "gamestate.h"
#include "gfx.h"
#include "heap.h"
#include "objects.h"
#include "pad.h"
#include "records.h"
#include "sound.h"

enum {
    KEYBOARD_PAGES = 3,
    KEYBOARD_ROWS = 7,
    KEYBOARD_COLUMNS = 15,
    KEYBOARD_NAME = 10,
    KEYBOARD_CLOSING = 10,
    KEYBOARD_FINISHED = 100,
    KEYBOARD_SPACE = 0x8140,
};

/* A cell: 1 starts a key (code its character), 0 is empty, -n continues the key n cells left. */
struct keyboard_cell {
    int8_t type;
    uint8_t code;
};
typedef struct keyboard_cell keyboard_page[KEYBOARD_ROWS][KEYBOARD_COLUMNS];

/* Language 0's three pages; the other languages use the last. */
extern const keyboard_page stcrddek_keyboard_grids[KEYBOARD_PAGES];

struct keyboard {
    struct task_object task;
    int32_t mode, layer_key, depth, image_x, image_y;
    int32_t icon_set, icon_frame, icon_clock;
    int32_t name_blink, name_clock;
    uint16_t name[12];
    int32_t cursor, maximum;
    int32_t column, row, grid_blink, grid_clock;
    int32_t input_active, page, arrow_blink, arrow_clock;
    struct window_anim open, warning;
    void (*take_text)(struct keyboard* k, uint8_t* out);
    void (*finish)(struct keyboard* k);
};

struct keyboard* keyboard_new(const uint8_t* text);
void keyboard_task(struct task_object* task, void* work);
void keyboard_input(struct keyboard* k);
void keyboard_text(struct keyboard* k);
void keyboard_windows(struct keyboard* k, int32_t show);
void keyboard_draw(struct keyboard* k);
void keyboard_set_mode(struct keyboard* k, int32_t mode);
void keyboard_set_text(struct keyboard* k, const uint8_t* text);
void keyboard_take_text(struct keyboard* k, uint8_t* out);
void keyboard_finish(struct keyboard* k);

#endif
