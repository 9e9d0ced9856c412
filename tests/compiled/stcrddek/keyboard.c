/* The deck editor's on-screen keyboard: a grid of characters and function keys that edits a
   name of up to ten two-byte characters. Its routines lie where the overlay's function table
   names them. */
#include "keyboard.h"

#include "screen.h"

/* Edits a short name through a grid of keys picked with the pad. keyboard_new makes the task and
   copies the starting text in; keyboard_task prepares the picture, grid and windows once, then
   runs keyboard_input and keyboard_draw in turn. Substates carry the opening, typing, warning and
   closing. The owner watches for KEYBOARD_FINISHED, calls take_text and then finish, and sees the
   task reach state 2 once the closing animation is over. */
enum {
    /* A key's number is its row times KEYBOARD_COLUMNS plus its first column: row 4, column 10
       gives 70. If a function key moves in the grid, its number has to follow, as do the positions
       written out in press and input. */
    KEY_DELETE = 70,
    KEY_SPACE = 85,
    KEY_LEFT = 100,
    KEY_RIGHT = 101,
    KEY_END = 103,
    SOUND_MOVE = 0x4001B,
    SOUND_PRESS = 0x4001C,
};

/* The language's pages, set when the keyboard starts. */
static int32_t keyboard_page_count;
/* These belong to the file, not to one keyboard, and have to be set by keyboard_task before a cell
   or a page's texts can be looked up. */
static const keyboard_page* keyboard_grid;
static const int32_t (*keyboard_grid_texts)[3];

static const int32_t grid_texts_japanese[KEYBOARD_PAGES][3] = {{2, 3, 4}, {5, 6, 7}, {8, 9, 10}};
static const int32_t grid_texts_other[1][3] = {{8, 9, 10}};

static const struct keyboard_cell* cell_at(const struct keyboard* k, int32_t row, int32_t column) {
    return &keyboard_grid[k->page][row][column];
}

/* The first column of the key the cell belongs to. */
static int32_t key_start(const struct keyboard* k, int32_t row, int32_t column) {
    const struct keyboard_cell* c = cell_at(k, row, column);
    /* A cell of type -2 in column 12 belongs to the key that starts in column 10. */
    return c->type < 0 ? column + c->type : column;
}

static void move_across(struct keyboard* k, int32_t step) {
    /* Starting from the key's first column lets a step to the left leave a wide key at once. The
       loop wraps, so from column 0 it goes on at 14, and it needs a key start somewhere in the row
       to end. */
    int32_t column = key_start(k, k->row, k->column);
    do {
        column = (column + step + KEYBOARD_COLUMNS) % KEYBOARD_COLUMNS;
    } while (cell_at(k, k->row, column)->type != 1);
    k->column = column;
}

static void move_along(struct keyboard* k, int32_t step) {
    int32_t row = k->row;
    do {
        /* Unlike move_across, this stops on the continuation of a wide key too, and the column
           then snaps to that key's start. Starting on a key, the loop ends at the latest when it
           is back at its own row. */
        row = (row + step + KEYBOARD_ROWS) % KEYBOARD_ROWS;
    } while (cell_at(k, row, k->column)->type == 0);
    k->row = row;
    k->column = key_start(k, row, k->column);
}

static int32_t name_is_empty(const struct keyboard* k) {
    int32_t i;
    for (i = 0; i < k->maximum; i++)
        if (k->name[i] != KEYBOARD_SPACE && k->name[i] != 0) return 0;
    return 1;
}

static void press(struct keyboard* k) {
    const int32_t column = key_start(k, k->row, k->column);
    const struct keyboard_cell* c = cell_at(k, k->row, column);
    switch (k->row * KEYBOARD_COLUMNS + column) {
    case KEY_DELETE:
        /* On a blank, the character before the cursor is erased; on a character, that one is. With
           two characters and the cursor at 2, it steps back to 1 and blanks it. In a full name the
           cursor rests on the last character, which is erased in place. */
        if (k->name[k->cursor] == KEYBOARD_SPACE && k->cursor > 0) k->cursor--;
        k->name[k->cursor] = KEYBOARD_SPACE;
        break;
    case KEY_SPACE:
        k->name[k->cursor] = KEYBOARD_SPACE;
        if (k->cursor < k->maximum - 1) k->cursor++;
        break;
    case KEY_LEFT:
        if (k->cursor > 0) k->cursor--;
        break;
    case KEY_RIGHT:
        if (k->cursor < k->maximum - 1) k->cursor++;
        break;
    case KEY_END:
        /* An empty name leads to the warning. KEYBOARD_FINISHED has no case in keyboard_input, so
           the keyboard then waits for its owner. */
        k->task.set_substate(&k->task, name_is_empty(k) ? 20 : KEYBOARD_FINISHED);
        break;
    default:
        /* The first byte of the character lies in the low half, as in keyboard_set_text: code 0x60
           is stored as 0x6082. */
        k->name[k->cursor] = (uint16_t)(0x82 | c->code << 8);
        if (k->cursor < k->maximum - 1) {
            k->cursor++;
        } else {
            /* After the last place is filled, the selection jumps to the end key, 6 * 15 + 13 =
               103. */
            k->row = 6;
            k->column = 13;
        }
        break;
    }
}

static void turn_page(struct keyboard* k, int32_t step) {
    k->page = (k->page + step + keyboard_page_count) % keyboard_page_count;
    sound_module.sound_play(SOUND_MOVE);
    keyboard_windows(k, 1);
    /* The selected cell may be no key on the new page, so the first two pages search to the left
       for a key start and the last one searches upwards for a cell in use. */
    if (k->page < 2) {
        while (cell_at(k, k->row, k->column)->type != 1) k->column = (k->column + KEYBOARD_COLUMNS - 1) % KEYBOARD_COLUMNS;
    } else {
        while (cell_at(k, k->row, k->column)->type == 0) k->row = (k->row + KEYBOARD_ROWS - 1) % KEYBOARD_ROWS;
    }
}

static void input(struct keyboard* k) {
    const uint16_t pressed = pad_state.pad_pressed(0), moved = pressed | pad_state.pad_repeat(0), held = pad_state.pad_held(0);
    if (screen_action(pressed, ACTION_START)) {
        sound_module.sound_play(SOUND_MOVE);
        k->row = 6;
        k->column = 13;
        return;
    }
    if (keyboard_page_count > 1) {
        if (screen_action(pressed, ACTION_R1) && !screen_action(held, ACTION_L1)) turn_page(k, 1);
        else if (screen_action(pressed, ACTION_L1) && !screen_action(held, ACTION_R1)) turn_page(k, -1);
    }
    if (screen_action(moved, ACTION_LEFT) || screen_action(moved, ACTION_RIGHT)) {
        move_across(k, screen_action(moved, ACTION_LEFT) ? -1 : 1);
        sound_module.sound_play(SOUND_MOVE);
    }
    if (screen_action(moved, ACTION_UP) || screen_action(moved, ACTION_DOWN)) {
        move_along(k, screen_action(moved, ACTION_UP) ? -1 : 1);
        sound_module.sound_play(SOUND_MOVE);
    }
    if (screen_action(pressed, ACTION_CIRCLE)) {
        sound_module.sound_play(SOUND_PRESS);
        press(k);
    } else if (screen_action(pressed, ACTION_CROSS)) {
        sound_module.sound_play(0x800450BD);
        /* Cross works as the delete key by selecting it, 4 * 15 + 10 = 70, and pressing it; the
           selection stays there. */
        k->column = 10;
        k->row = 4;
        press(k);
    }
}

/* Entries with x 0 open no window, which leaves slots 5 to 7 unused; keyboard_windows therefore
   tests a slot before hiding it. */
PINNED_CODE(keyboard_text) void keyboard_text(struct keyboard* k) {
    static const int16_t places[13][2] = {{32, 26}, {75, 64},  {47, 91},  {125, 91}, {203, 91}, {0, 0},   {0, 0},
                                          {0, 0},   {206, 198}, {225, 198}, {19, 98},  {291, 98}, {62, 114}};
    int32_t i;
    for (i = 0; i < 13; i++)
        if (places[i][0]) TASK_PLACES(&k->task)[i] = &message_open(k->layer_key, 1, places[i][0], places[i][1])->task;
}

PINNED_CODE(keyboard_windows) void keyboard_windows(struct keyboard* k, int32_t show) {
    const uint8_t* texts = cdload_module.cdload_get_entry((134 + records_language) << 16);
    struct message_window** windows = (struct message_window**)k->task.work;
    int32_t i;
    /* The warning's window, slot 12, is left out because keyboard_input shows and hides it itself. */
    for (i = 0; i < 12; i++)
        if (windows[i]) windows[i]->visible = 0;
    if (!show) return;
    message_show_entry(windows[0], texts, 1);
    for (i = 0; i < 3; i++) message_show_entry(windows[2 + i], texts, keyboard_grid_texts[k->page][i]);
    message_show_entry(windows[8], texts, 13);
    message_show_entry(windows[9], texts, 14);
    if (keyboard_page_count > 1) {
        message_show_entry(windows[10], texts, 16);
        message_show_entry(windows[11], texts, 17);
    }
}

PINNED_CODE(keyboard_draw) void keyboard_draw(struct keyboard* k) {
    struct sprite_object sprite;
    const uint8_t* description = cdload_module.cdload_get_entry(0x0770 << 16);
    const int32_t clock = gfx_module.gfx_clock();
    if (!k->open.value) return;
    sprite_init(&sprite);
    sprite_bind_layer(k->layer_key, k->depth);
    sprite_set_texture(k->image_x, k->image_y);
    if (k->input_active && clock - k->grid_clock > 4) {
        k->grid_clock = clock;
        k->grid_blink = (k->grid_blink + 1) & 3;
    }
    /* From row 3 down, columns 10 and up get no mark here. Elsewhere x adds a gap of 8 after every
       five columns: column 7 gives 98 + 8 + 47 = 153. */
    if (k->input_active && (k->column < 10 || k->row < 3))
        sprite_draw(description, 39, k->column * 14 + (k->column / 5) * 8 + 47, k->row * 18 + 90);
    sprite_draw(description, 40, k->cursor * 19 + 75, 64);
    sprite_draw(description, 29, 24, 21);
    sprite_draw(description, k->mode < 0 ? 54 : 53, 32, 46);
    sprite_draw(description, 37, 29, 84);
    if (k->warning.value) sprite_draw(description, 38, 0, 100);
}

/* Substates 0 to 2 open the keyboard and take input, KEYBOARD_CLOSING and the next one close it,
   and 20 to 23 show the warning until Circle is pressed and then return to 2. Typing stops during
   the animations because input is called from substate 2 alone. */
PINNED_CODE(keyboard_input) void keyboard_input(struct keyboard* k) {
    struct task_object* task = &k->task;
    struct message_window* warning = ((struct message_window**)task->work)[12];
    switch (task->substate) {
    case 0:
        window_anim_start(&k->open, 1);
        task->next_substate(task);
        break;
    case 1:
        if (!window_anim_step(&k->open)) break;
        keyboard_windows(k, 1);
        k->input_active = 1;
        task->next_substate(task);
        break;
    case 2:
        input(k);
        break;
    case KEYBOARD_CLOSING:
        keyboard_windows(k, 0);
        window_anim_start(&k->open, 0);
        k->input_active = 0;
        task->next_substate(task);
        break;
    case KEYBOARD_CLOSING + 1:
        if (window_anim_step(&k->open)) task->set_state(task, 2);
        break;
    case 20:
        k->input_active = 0;
        window_anim_start(&k->warning, 1);
        task->next_substate(task);
        break;
    case 21:
        if (!window_anim_step(&k->warning)) break;
        message_show_entry(warning, cdload_module.cdload_get_entry((134 + records_language) << 16), 18);
        task->next_substate(task);
        break;
    case 22:
        if (!screen_action(pad_state.pad_pressed(0), ACTION_CIRCLE)) break;
        warning->visible = 0;
        window_anim_start(&k->warning, 0);
        task->next_substate(task);
        break;
    case 23:
        if (!window_anim_step(&k->warning)) break;
        k->input_active = 1;
        task->set_substate(task, 2);
        break;
    }
}

/* Starts the keyboard: its picture, its animations, the language's pages and its windows. */
PINNED_CODE(keyboard_task) void keyboard_task(struct task_object* task, void* work) {
    struct keyboard* k = (struct keyboard*)task;
    struct tim_object tim;
    (void)work;
    if (task->state == 1) {
        keyboard_input(k);
        keyboard_draw(k);
        return;
    }
    if (task->state != 0) return;
    task->next_state(task);
    tim_init(&tim);
    tim_set_image_pos(k->image_x, k->image_y);
    /* 0x0771 is file 1905, which the deck editor waits for before it creates the keyboard. */
    tim_upload_file(cdload_module.cdload_get_entry(0x0771 << 16));
    k->open.frames = k->warning.frames = 10;
    if (records_language == 0) {
        keyboard_page_count = KEYBOARD_PAGES;
        keyboard_grid = stcrddek_keyboard_grids;
        keyboard_grid_texts = grid_texts_japanese;
    } else {
        keyboard_page_count = 1;
        /* The pointer is moved to the last page so that page 0 finds it; its texts in
           grid_texts_other match that page. */
        keyboard_grid = &stcrddek_keyboard_grids[KEYBOARD_PAGES - 1];
        keyboard_grid_texts = grid_texts_other;
    }
    keyboard_text(k);
}

PINNED_CODE(keyboard_set_mode) void keyboard_set_mode(struct keyboard* k, int32_t mode) { k->mode = mode; }

/* The text (the game's two-byte codes) padded with blanks to the full length. */
PINNED_CODE(keyboard_set_text) void keyboard_set_text(struct keyboard* k, const uint8_t* text) {
    int32_t i = 0;
    /* The text ends at a zero in the first byte of a pair or at the full length, so a full name
       needs no end mark. */
    for (; i < k->maximum && text[2 * i]; i++) k->name[i] = (uint16_t)(text[2 * i] | text[2 * i + 1] << 8);
    for (; i < k->maximum; i++) k->name[i] = KEYBOARD_SPACE;
}

/* The name without its leading and trailing blanks. */
PINNED_CODE(keyboard_take_text) void keyboard_take_text(struct keyboard* k, uint8_t* out) {
    int32_t first = 0, last = k->maximum - 1, i;
    /* The caller's buffer must hold 20 bytes, and ten characters leave no zero after them.
       Clearing it first keeps old bytes out of a shorter name. Blanks inside the name stay; a name
       of blanks alone comes out as zeros. */
    for (i = 0; i < 2 * KEYBOARD_NAME; i++) out[i] = 0;
    while (last >= 0 && k->name[last] == KEYBOARD_SPACE) k->name[last--] = 0;
    while (first <= last && k->name[first] == KEYBOARD_SPACE) first++;
    for (i = first; i <= last; i++) {
        out[2 * (i - first)] = (uint8_t)k->name[i];
        out[2 * (i - first) + 1] = (uint8_t)(k->name[i] >> 8);
    }
}

/* The closing starts at the next keyboard_input call, so the name has to be taken while the owner
   still sees KEYBOARD_FINISHED. */
PINNED_CODE(keyboard_finish) void keyboard_finish(struct keyboard* k) { k->task.substate = KEYBOARD_CLOSING; }

PINNED_CODE(keyboard_new) struct keyboard* keyboard_new(const uint8_t* text) {
    struct keyboard* k = (struct keyboard*)task_create(keyboard_task, sizeof(struct keyboard), 12 * 8);
    k->mode = -1;
    k->layer_key = 0x1000;
    k->depth = 3;
    k->image_x = 640;
    k->image_y = 256;
    k->icon_set = -1;
    k->maximum = KEYBOARD_NAME;
    k->take_text = keyboard_take_text;
    k->finish = keyboard_finish;
    keyboard_set_text(k, text);
    return k;
}
