/* The region map page: the map of a region with the visited areas, the story's markers and the
   player's place, a cursor that scrolls the map, and the name of the area under it. */
#include "status.h"

/* Shows a region's map with a cursor that scrolls it, the visited areas, the story's markers and
   the name of the area under the cursor. State 0 waits for the text file, opens the name window
   and collects the visited areas. State 1 then moves, looks for an area and draws, in that order,
   so the picture matches the cursor of the same run. Areas and markers are kept in map
   coordinates: adding the offset gives the screen place, and subtracting it from the cursor leads
   back to the map. */
enum {
    SLOT = 5,
    CURSOR_LEFT = 22,
    CURSOR_RIGHT = 298,
    CURSOR_TOP = 15,
    CURSOR_BOTTOM = 194,
    MIDDLE_X = 160,
    MIDDLE_Y = 120,
    OFFSET_X_MOST = -72,
    OFFSET_Y_MOST = -96,
    UP = 0x10,
    RIGHT = 0x20,
    DOWN = 0x40,
    LEFT = 0x80,
    CROSS = 0x4000,
};

struct status_map {
    struct task_object task;
    int32_t depth, region;
    int32_t picture_file, data_file, text_file;
    int32_t offset_x, offset_y;
    int32_t cursor_x, cursor_y, speed_x, speed_y;
    uint8_t visited[STATUS_MAP_AREAS];
    int32_t hovered;
    int32_t marker_x, marker_y;
    int32_t stage, cursor_step, clock;
};

/* The area record (1 to 46) of a field map, 0 for a map that has none. */
int32_t status_map_area_of(int32_t map) {
    /* The low byte must be below 240, the length of the table. */
    int32_t area = status_map_area_of_map[map & 0xFF];
    /* 0xFF has to be tested before the mask, which would turn it into area 128. Map 0x0270 reads
       0x80, and dropping the region bit and adding 1 gives area 1. */
    return area == STATUS_MAP_NO_FIELD ? 0 : (area & 0x7F) + 1;
}

static int32_t region_of(int32_t map) { return map <= 0x026F ? 0 : 1; }

static void status_map_visited(int32_t region, uint8_t* visited) {
    /* The two ranges have different low bytes, 0x00 to 0x6F and 0x70 to 0xD6, so the flags tested
       below do not collide between regions. */
    int32_t map, first = region ? 0x0270 : 0x0200, last = region ? 0x02D6 : 0x026F;
    for (map = first; map <= last; map++)
        if (gamestate_flags.gamestate_flag_test(0x2000 | (map & 0xFF), 1)) visited[status_map_area_of(map)] = 1;
}

static int32_t story_stage(void) {
    int32_t mode = gamestate_data.game_mode;
    /* Modes 6, 7, 15, 27 and 30 give stages 0, 1, 2, 3 and 4. */
    return mode < 7 ? 0 : mode < 15 ? 1 : mode < 27 ? 2 : mode < 30 ? 3 : 4;
}

/* The axis moves the cursor up to the middle, then scrolls the map, then moves the cursor on. */
static void move(int32_t* cursor, int32_t* offset, int32_t speed, int32_t least, int32_t most, int32_t middle,
                 int32_t offset_most) {
    /* Steps stop exactly on the middle because the scrolling branch tests for equality. With speed
       4, a cursor at 158 stops at 160, the next runs scroll the offset from 0 down to -72, and
       only then does the cursor go on to 164. The way back mirrors this. */
    if (speed < 0) {
        if (*cursor > middle) *cursor = *cursor + speed < middle ? middle : *cursor + speed;
        else if (*cursor == middle && *offset < 0) *offset = *offset - speed > 0 ? 0 : *offset - speed;
        else *cursor = *cursor + speed < least ? least : *cursor + speed;
    } else if (speed > 0) {
        if (*cursor < middle) *cursor = *cursor + speed > middle ? middle : *cursor + speed;
        else if (*cursor == middle && *offset > offset_most) *offset = *offset - speed < offset_most ? offset_most : *offset - speed;
        else *cursor = *cursor + speed > most ? most : *cursor + speed;
    }
}

/* A new press starts at 2, and each pad repeat adds 1 up to 4; letting go gives 0. If both
   directions are held on a new press, less wins. */
static int32_t speed_of(uint16_t held, uint16_t pressed, uint16_t repeat, uint16_t less, uint16_t more, int32_t speed) {
    if (!(held & (less | more))) return 0;
    if (pressed & (less | more)) return held & less ? -2 : 2;
    if (repeat & (less | more)) speed += speed < 0 ? -1 : 1;
    return speed < -4 ? -4 : speed > 4 ? 4 : speed;
}

static void status_map_step(struct status_map* m) {
    const uint16_t held = pad_state.pad_held(0), pressed = pad_state.pad_pressed(0), repeat = pad_state.pad_repeat(0);
    m->speed_x = speed_of(held, pressed, repeat, LEFT, RIGHT, m->speed_x);
    m->speed_y = speed_of(held, pressed, repeat, UP, DOWN, m->speed_y);
    move(&m->cursor_x, &m->offset_x, m->speed_x, CURSOR_LEFT, CURSOR_RIGHT, MIDDLE_X, OFFSET_X_MOST);
    move(&m->cursor_y, &m->offset_y, m->speed_y, CURSOR_TOP, CURSOR_BOTTOM, MIDDLE_Y, OFFSET_Y_MOST);
    if (pressed & CROSS) {
        sound_module.sound_play(0x800450BD);
        /* The hover and draw steps still follow in this run, so the map is drawn once more. */
        m->task.set_state(&m->task, 3);
    }
}

static void status_map_hover(struct status_map* m, struct message_window* name) {
    const int32_t x = m->cursor_x - m->offset_x, y = m->cursor_y - m->offset_y;
    int32_t i;
    for (i = 1; i < STATUS_MAP_AREAS; i++) {
        const struct status_map_area* a = &status_map_area_table[i];
        /* The box is 12 wide and 12 high inside the icon: area 1 at x 60 answers to x 67 to 78.
           The first match ends the search, so a lower record wins where boxes overlap. */
        if (m->visited[i] && a->x + 6 < x && x <= a->x + 18 && a->y + 6 < y && y <= a->y + 18) break;
    }
    /* Record 0 stands for no area under the cursor. */
    if (i == STATUS_MAP_AREAS) i = 0;
    /* Comparing with the last area keeps the sound and the text from starting again on each run
       the cursor rests there. */
    if (i && i != m->hovered) {
        sound_module.sound_play(0x4001C);
        /* The name goes to the half of the screen the cursor is not in, so it does not cover the
           area. */
        name->y = m->cursor_y < 120 ? 185 : 25;
        message_show_entry(name, cdload_module.cdload_get_entry(m->text_file << 16), i);
    } else if (!i) {
        name->visible = 0;
    }
    m->hovered = i;
}

static void status_map_draw(struct status_map* m) {
    const uint8_t* map = cdload_module.cdload_get_entry(m->data_file << 16);
    const uint8_t* icons = cdload_module.cdload_get_entry(m->data_file << 16 | 1);
    const uint8_t* markers = cdload_module.cdload_get_entry(m->data_file << 16 | 2);
    const uint8_t* marker;
    struct sprite_object sprite;
    int32_t i;
    sprite_init(&sprite);
    sprite_bind_layer(m->depth, SLOT);
    sprite_draw(map, 0, m->offset_x, m->offset_y);
    for (i = 1; i < STATUS_MAP_AREAS; i++)
        if (m->visited[i])
            sprite_draw(icons, status_map_area_table[i].frame, status_map_area_table[i].x + m->offset_x,
                        status_map_area_table[i].y + m->offset_y);
    /* Markers count from 1 because 0 ends the list, while their frames count from 0: marker 1
       draws frame 0. */
    for (marker = status_map_marker_lists[m->region][m->stage]; *marker; marker++)
        sprite_draw(markers, *marker - 1, status_map_marker_positions[*marker].x + m->offset_x,
                    status_map_marker_positions[*marker].y + m->offset_y);
    /* Over an area the cursor is drawn at the icon's centre, with frames from 56, instead of at
       its own place; cursor_x and cursor_y stay as they are. */
    if (m->hovered)
        sprite_draw(icons, 56 + m->cursor_step, status_map_area_table[m->hovered].x + 12 + m->offset_x,
                    status_map_area_table[m->hovered].y + 12 + m->offset_y);
    else
        sprite_draw(icons, 50 + m->cursor_step, m->cursor_x, m->cursor_y);
}

static void status_map_task(struct task_object* task, void* work) {
    struct status_map* m = (struct status_map*)task;
    struct task_object** places = work;
    const struct status_map_area* home;
    switch (task->state) {
    case 0:
        if (task->substate == 0) {
            if (!cdload_module.cdload_pending(m->text_file)) task->next_substate(task);
            break;
        }
        places[0] = &message_open(m->depth, 1, 20, 22)->task;
        status_map_visited(m->region, m->visited);
        home = &status_map_area_table[status_map_area_of(gamestate_data.return_map)];
        m->marker_x = home->x + 12;
        m->marker_y = home->y + 12;
        m->cursor_x = MIDDLE_X;
        m->cursor_y = MIDDLE_Y;
        task->set_state(task, 1);
        break;
    case 1:
        status_map_step(m);
        status_map_hover(m, (struct message_window*)places[0]);
        status_map_draw(m);
        break;
    }
}

struct task_object* status_map_new(int32_t depth) {
    struct status_map* m = (struct status_map*)task_create(status_map_task, 464, 8);
    m->depth = depth;
    m->region = region_of(gamestate_data.return_map);
    m->picture_file = m->region ? 1948 : 1946;
    /* This page does not request or wait for the data file; status_task_new requests it, and
       status_task opens no page before it is there. */
    m->data_file = m->region ? 1947 : 1945;
    /* The languages' texts lie in a row, from 8 for region 0 and from 1 for region 1: language 2
       takes file 10 or 3. */
    m->text_file = (m->region ? 1 : 8) + records_language;
    m->stage = story_stage();
    cdload_module.cdload_request(m->text_file);
    return &m->task;
}
