/* SOUNDTST: the entry, the scene and the sound test: a list of the sound banks, the loading of
   the chosen one and the list of its sounds, each played while Circle is held. */
#include "soundtst.h"

#include "screen.h"

/* Lets the player choose a sound bank, loads it and then plays its sounds one at a time.
   soundtst_scene creates the test's task and waits for Start to ask for the exit map.
   sound_test_task opens the windows in its first state and then picks a routine by its substate: 0
   for the bank list, 1 for loading, 2 for the sound list. The chosen bank travels between them in
   bank_to_load, and Cross leads from the sounds back to the banks. Both lists share the eight row
   windows. */
enum {
    LAYER = 0x1000,
    EXIT_MAP = 0x1500,
    COMMON_BANK = 1,
    START = 0x0008,
    UP = 0x0010,
    DOWN = 0x0040,
    CIRCLE = 0x2000,
    CROSS = 0x4000,
    SQUARE = 0x8000,
};

static const char title[] = "\x83\x54\x83\x45\x83\x93\x83\x68\x83\x65\x83\x58\x83\x67";
static const char choose_bank[] = "\x81\x7C\x82\xC4\x82\xF1\x82\xBB\x82\xA4\x82\xB7\x82\xE9\x82\x75\x82\x60\x82\x61"
                                  "\x82\xF0\x82\xB9\x82\xF1\x82\xBD\x82\xAD\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3"
                                  "\x82\xA2\x81\x7C";
static const char cursor_mark[] = "\x81\x84";

/* The work area holds pointers to the windows' task members, so reading them as windows needs that
   member to come first. Slot 0 is the title, 1 the heading, 2 the cursor mark and 3 to 10 the
   rows. */
static struct message_window** windows_of(struct sound_test* t) { return (struct message_window**)t->task.work; }

static int32_t count_of(const struct soundtst_row* list) {
    int32_t n = 0;
    while (list[n].value) n++;
    return n;
}

/* Moves the cursor within the list, the eight visible rows following it. */
static void scroll(int32_t* cursor, int32_t* first, int32_t count, int32_t step) {
    /* A step past either end is ignored, so the cursor does not wrap and an empty list leaves it
       alone. In a list of 20 with first 0 and cursor 7, a step of 1 gives 8, which reaches 0 + 8,
       so first becomes 1 and the cursor stays on the bottom row. */
    int32_t to = *cursor + step;
    if (to < 0 || to >= count) return;
    *cursor = to;
    if (to >= *first + SOUNDTST_VISIBLE) *first = to - SOUNDTST_VISIBLE + 1;
    if (to < *first) *first = to;
}

static void show_rows(struct sound_test* t, const struct soundtst_row* list, int32_t first, int32_t cursor, int32_t count) {
    struct message_window** w = windows_of(t);
    int32_t row;
    for (row = 0; row < SOUNDTST_VISIBLE; row++) {
        /* Rows past the end are hidden, which matters when a short list follows a long one in the
           same windows. */
        w[3 + row]->visible = first + row < count;
        if (first + row < count) message_show_entry(w[3 + row], (const uint8_t*)list[first + row].name, -1);
    }
    /* The rows stand 16 apart from 70, as sound_test_task opens them: cursor 9 with first 4 puts
       the mark at 150. */
    w[2]->y = 70 + 16 * (cursor - first);
}

static int32_t moved(uint16_t buttons) { return buttons & UP ? -1 : buttons & DOWN ? 1 : 0; }

static void soundtst_bank_list_step(struct sound_test* t) {
    struct task_object* task = &t->task;
    const uint16_t pressed = pad_state.pad_pressed(0), moving = pressed | pad_state.pad_repeat(0);
    /* The cursor is not reset here, so coming back from a bank's sounds finds it where it was. */
    if (task->step == 0) {
        t->bank_count = count_of(soundtst_banks);
        message_show_entry(windows_of(t)[1], (const uint8_t*)choose_bank, -1);
        task->set_step(task, 1);
    }
    if (moved(moving)) scroll(&t->bank_cursor, &t->bank_first, t->bank_count, moved(moving));
    if (pressed & CIRCLE) {
        t->bank_to_load = soundtst_banks[t->bank_cursor].value;
        task->next_substate(task);
    }
    show_rows(t, soundtst_banks, t->bank_first, t->bank_cursor, t->bank_count);
}

/* The sounds of the loaded bank: Circle plays the one under the cursor until it is let go. */
PINNED_CODE(soundtst_sound_list_step) void soundtst_sound_list_step(struct sound_test* t) {
    struct task_object* task = &t->task;
    /* Bank numbers start at 1 and the lists at 0, so bank 1 reads list 0. The heading takes the
       bank's name the same way, which needs soundtst_banks to be in the order of its numbers. */
    const struct soundtst_row* list = soundtst_sound_lists[t->bank_to_load - 1];
    const uint16_t pressed = pad_state.pad_pressed(0), moving = pressed | pad_state.pad_repeat(0);
    if (task->step == 0) {
        t->sound_count = count_of(list);
        t->sound_cursor = t->sound_first = 0;
        message_show_entry(windows_of(t)[1], (const uint8_t*)soundtst_banks[t->bank_to_load - 1].name, -1);
        t->playing = 0;
        task->set_step(task, 1);
    }
    if (moved(moving)) {
        scroll(&t->sound_cursor, &t->sound_first, t->sound_count, moved(moving));
    } else if (pressed & SQUARE) {
        sound_module.sound_stop_all();
    } else if (pressed & CROSS) {
        task->set_substate(task, 0);
    } else if (pressed & CIRCLE) {
        t->handle = (int16_t)sound_module.sound_play(list[t->sound_cursor].value);
        t->playing = 1;
    } else if (t->playing && !(pad_state.pad_held(0) & CIRCLE)) {
        t->playing = 0;
        sound_module.sound_stop(list[t->sound_cursor].value, t->handle);
    }
    show_rows(t, list, t->sound_first, t->sound_cursor, t->sound_count);
}

/* COMMON always goes into the first bank slot; the others load into the other one. */
PINNED_CODE(soundtst_bank_loading_step) void soundtst_bank_loading_step(struct sound_test* t) {
    struct task_object* task = &t->task;
    if (task->step == 0) {
        if (t->bank_to_load == COMMON_BANK) sound_module.sound_load_bank_into(0, COMMON_BANK);
        else sound_module.sound_load_bank(t->bank_to_load);
        /* The request is made once; later calls only ask whether the sound module is still busy. */
        task->set_step(task, 1);
    } else if (!sound_module.sound_busy()) {
        task->next_substate(task);
    }
}

static void sound_test_task(struct task_object* task, void* work) {
    struct sound_test* t = (struct sound_test*)task;
    struct task_object** places = work;
    int32_t row;
    switch (task->state) {
    case 0:
        screen_display(0x5000, 1, LAYER);
        places[0] = &message_open(LAYER, 1, 16, 30)->task;
        message_show_entry((struct message_window*)places[0], (const uint8_t*)title, -1);
        places[1] = &message_open(LAYER, 1, 32, 50)->task;
        places[2] = &message_open(LAYER, 1, 32, 70)->task;
        message_show_entry((struct message_window*)places[2], (const uint8_t*)cursor_mark, -1);
        for (row = 0; row < SOUNDTST_VISIBLE; row++) places[3 + row] = &message_open(LAYER, 1, 48, 70 + 16 * row)->task;
        task->next_state(task);
        break;
    case 1:
        switch (task->substate) {
        case 0: soundtst_bank_list_step(t); break;
        case 1: soundtst_bank_loading_step(t); break;
        default: soundtst_sound_list_step(t); break;
        }
        break;
    case 3:
        gamestate_data.funcs.gamestate_set_pending_map(EXIT_MAP, 0);
        break;
    }
}

static void soundtst_scene(struct task_object* task, void* work) {
    struct task_object** places = work;
    switch (task->state) {
    case 0:
        /* The 88 bytes are eleven pointers of 8 bytes, three single windows and eight rows, so
           more visible rows need a larger area. */
        places[0] = task_create(sound_test_task, 168, 88);
        task->next_state(task);
        break;
    case 1:
        if (pad_state.pad_pressed(0) & START) {
            gamestate_data.funcs.gamestate_set_pending_map(EXIT_MAP, 0);
            task->next_state(task);
        }
        break;
    }
}

PINNED_CODE(soundtst_entry) struct task_object* soundtst_entry(void) { return task_create(soundtst_scene, 128, 8); }
