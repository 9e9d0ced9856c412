/* SHOCKTST: the entry, the scene, the vibration test's task and its pattern editor: the windows
   of its state 0 with their labels, the moves between the cells and the card check of Triangle.
   The host's pattern table is left out (the executable has no BIOS file calls): the editor
   starts with one pattern. With VIB_LABELS_INSERT_NUMBERS (shocktst_inserting.c) the labels
   insert the windows' numbers, which the editor sets in the records they name. */
#include "shocktst.h"

#include "screen.h"

/* Drives a vibration test screen with three nested tasks. The scene task sets up the display and
   starts the test task, which opens three text windows, creates the pattern editor and leaves for
   EXIT_MAP when START is pressed. The editor opens its own windows in state 0, handles the pad in
   state 1 and releases its arrays in state 3. Each task keeps the tasks it opened as pointers in
   its work memory, so the slot numbers there are shared between the code that opens a window and
   the code that later writes to it. */
enum {
    LAYER = 0x1000,
    EXIT_MAP = 0x1500,
    EDITOR_FILE = 190,
    PATTERNS = 1,
    ACTION_TRIANGLE = 12,
    ROWS = 4,
    COLUMNS = 2,
};

static const char title[] = "\x82\xB5\x82\xF1\x82\xC7\x82\xA4\x83\x65\x83\x58\x83\x67";
static const char stop_text[] = "\x81\x7E\x81\x46\x82\xB6\x82\xC1\x82\xB1\x82\xA4\x82\xC4\x82\xA2\x82\xB5";
static const char back_text[] = "\x82\x72\x82\x73\x82\x60\x82\x71\x82\x73\x81\x46\x82\xE0\x82\xC7\x82\xE9";
static const char play_text[] = "\x83\x70\x83\x5E\x81\x5B\x83\x93\x82\xB6\x82\xC1\x82\xB1\x82\xA4";
static const char *const column_titles[COLUMNS] = {"\x82\xB1\x82\xA4\x82\xBB\x82\xAD", "\x82\xC4\x82\xA2\x82\xBB\x82\xAD"};
/* Each row has column 0 enabled, while column 1 exists in rows 1 and 2 alone; the cursor moves
   rely on this to end on an enabled cell. */
static const int32_t grid_enabled[ROWS][COLUMNS] = {{1, 0}, {1, 1}, {1, 1}, {1, 0}};

static int32_t pressed(int32_t action) { return screen_action(pad_state.pad_pressed(0), action); }
/* Adds the pad's repeat bits to the fresh presses, so cursor moves also react to repeats, while
   pressed() does not. */
static int32_t moved(int32_t action) {
    return screen_action(pad_state.pad_pressed(0) | pad_state.pad_repeat(0), action);
}

static void vib_pattern_menu(struct vib_pattern *e) {
    struct task_object *task = &e->task;
    int32_t tries;
    if (moved(ACTION_LEFT) || moved(ACTION_RIGHT)) {
        /* With two columns, left and right both mean the other one; in rows 0 and 3 the cursor
           stays put. */
        if (grid_enabled[e->row][1 - e->column]) e->column = 1 - e->column;
    } else if (moved(ACTION_UP) || moved(ACTION_DOWN)) {
        /* Going up adds ROWS - 1 so that the remainder never sees a negative number. From row 1 in
           column 1, up tries rows 0 and 3, both disabled there, and stops at row 2. ROWS tries at
           most lead back to the starting row. */
        const int32_t step = moved(ACTION_UP) ? ROWS - 1 : 1;
        for (tries = 0; tries < ROWS; tries++) {
            e->row = (e->row + step) % ROWS;
            if (grid_enabled[e->row][e->column]) break;
        }
    } else if (pressed(ACTION_TRIANGLE)) {
        /* A nonzero substate keeps vib_pattern_task from calling this menu; it polls
           memcard_exist(0) instead and returns to substate 0 once that gives a nonzero result. */
        task->set_substate(task, 4);
    }
}

#ifdef VIB_LABELS_INSERT_NUMBERS
/* The records the labels insert their numbers from (shocktst_*_label_inserting.c). */
enum { ROW_RECORD = 1, TIME_RECORD = 2, POWER_RECORD = 5 };

/* The current pattern's numbers in their windows: its number, each column's time and power. */
static void vib_pattern_show(struct vib_pattern *e, struct task_object **places) {
    int32_t c;
    message_show_number((struct message_window *)places[0], ROW_RECORD, e->pattern);
    for (c = 0; c < COLUMNS; c++) {
        /* A pattern takes two bytes in each column's array, time first and then power, so pattern
           3 would start at byte 6. */
        const uint8_t *pattern = e->arrays[c] + 2 * e->pattern;
        message_show_number((struct message_window *)places[2 + 3 * c], TIME_RECORD, pattern[0]);
        message_show_number((struct message_window *)places[3 + 3 * c], POWER_RECORD, pattern[1]);
    }
}
#endif

static void vib_pattern_task(struct task_object *task, void *work) {
    struct vib_pattern *e = (struct vib_pattern *)task;
    struct task_object **places = work;
    struct message_window *w;
    int32_t c;
    switch (task->state) {
    case 0:
        e->file = cdload_module.cdload_load_file(EDITOR_FILE);
        w = message_open(e->layer_key, 1, 40, 60);
        places[0] = &w->task;
        message_show_entry(w, vib_row_label, -1);
        for (c = 0; c < COLUMNS; c++) {
            const int32_t x = 60 + 100 * c;
            w = message_open(e->layer_key, 1, x, 80);
            /* Column c owns slots 1 + 3c to 3 + 3c for title, time and power: 1 to 3, then 4 to 6.
               vib_pattern_show uses the same numbers and casts the stored task pointers back to
               windows, so both places must change together. */
            places[1 + 3 * c] = &w->task;
            message_show_entry(w, (const uint8_t *)column_titles[c], -1);
            w = message_open(e->layer_key, 1, x, 100);
            places[2 + 3 * c] = &w->task;
            message_show_entry(w, vib_time_label, -1);
            w = message_open(e->layer_key, 1, x, 120);
            places[3 + 3 * c] = &w->task;
            message_show_entry(w, vib_power_label, -1);
        }
        w = message_open(e->layer_key, 1, 40, 140);
        places[8] = &w->task;
        message_show_entry(w, (const uint8_t *)play_text, -1);
#ifdef VIB_LABELS_INSERT_NUMBERS
        vib_pattern_show(e, places);
#endif
        task->next_state(task);
        break;
    case 1:
        if (task->substate == 0) vib_pattern_menu(e);
        else if (memcard_funcs.memcard_exist(0) != 0) task->set_substate(task, 0);
        break;
    case 3:
        heap_funcs.heap_free(e->arrays[0]);
        heap_funcs.heap_free(e->arrays[1]);
        /* Motors 0 and 1 both get zero duration and level as the editor ends. */
        pad_state.pad_set_actuator(0, 0, 0, 0);
        pad_state.pad_set_actuator(0, 1, 0, 0);
        break;
    }
}

static struct vib_pattern *vib_pattern_new(int32_t n) {
    /* The fields are filled in after task_create returns, so the task's first pass, which reads
       layer_key, has to come later. The 72 bytes of work must reach slot 8, the highest one used. */
    struct vib_pattern *e = (struct vib_pattern *)task_create(vib_pattern_task, 200, 72);
    e->layer_key = LAYER;
    e->count = n;
    e->arrays[0] = heap_funcs.heap_alloc(2 * n, 2);
    e->arrays[1] = heap_funcs.heap_alloc(2 * n, 2);
    return e;
}

static void vib_test_task(struct task_object *task, void *work) {
    struct task_object **places = work;
    switch (task->state) {
    case 0:
        /* The switch has already chosen this case, so the windows below are still opened in this
           pass. */
        task->next_state(task);
        places[0] = &message_open(LAYER, 0, 20, 30)->task;
        message_show_entry((struct message_window *)places[0], (const uint8_t *)title, -1);
        places[1] = &message_open(LAYER, 1, 220, 180)->task;
        message_show_entry((struct message_window *)places[1], (const uint8_t *)stop_text, -1);
        places[2] = &message_open(LAYER, 1, 220, 200)->task;
        message_show_entry((struct message_window *)places[2], (const uint8_t *)back_text, -1);
        places[3] = &vib_pattern_new(PATTERNS)->task;
        break;
    case 1:
        if (pressed(ACTION_START)) task->set_state(task, 3);
        break;
    case 3:
        gamestate_data.funcs.gamestate_set_pending_map(EXIT_MAP, 0);
        break;
    }
}

static void shocktst_scene(struct task_object *task, void *work) {
    struct task_object **places = work;
    if (task->state != 0) return;
    /* Comes before the test task is created, because that task's windows name LAYER. The 1 gives
       the layer two ordering entries. */
    screen_display(0x5000, 1, LAYER);
    places[0] = task_create(vib_test_task, 152, 32);
    task->next_state(task);
}

PINNED_CODE(shocktst_entry) struct task_object *shocktst_entry(void) { return task_create(shocktst_scene, 128, 8); }
