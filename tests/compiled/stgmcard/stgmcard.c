/* STGMCARD: the entry, the scene, the memory-card screen's task and the save of the game into
   slot 1 of card 1, with the card header, the icon and the slot summary. */
#include "save.h"

#include "screen.h"

#include "library.h"

enum {
    LAYER = 0x1000,
    MESSAGES = 120,
    SLOT_BYTES = 9924,
    BLOCK_BYTES = 212,
    SLOT_BUFFER = 10112,
    BLOCK_BUFFER = 384,
    SAVE_BANK = 32,
    SAVE_MUSIC = 0x60800000,
};

/* The slot summary the card's system block keeps of a save. */
struct save_slot_summary {
    char name[24];
    uint32_t area, place;
    int32_t money, play_acc;
    uint16_t hours, minutes;
    uint32_t seconds;
    int32_t codes[3];
    int16_t levels[3];
    uint8_t spare[2];
};

struct save_screen {
    struct task_object task;
    int32_t mode, area, place, depth, frames, toggle;
};

struct screen_funcs_table {
    void (*load)(void);
    int32_t (*files_pending)(void);
    void (*free_buffers)(void);
    void (*anim_start)(struct window_anim* anim, int32_t open);
    int32_t (*anim_step)(struct window_anim* anim);
};

static uint8_t* save_system_buffer;
static uint8_t* save_slot_buffer;

/* The card header's frames, the last of the icon's first. */
static const uint8_t* icon_frames[SAVE_ICON_FRAMES];

static void save_load(void) {
    struct tim_object tim;
    int32_t k;
    tim_init(&tim);
    tim_set_image_pos(640, 0);
    tim_upload_file(cdload_module.cdload_get_entry(670 << 16));
    for (k = 0; k < SAVE_ICON_FRAMES; k++) icon_frames[k] = save_icon_frames.frames[SAVE_ICON_FRAMES - 1 - k];
    memcard_funcs.memcard_make_header(
        (const char*)cdload_module.cdload_get_entry((MESSAGES + records_language) << 16 | 39), save_icon_frames.palette,
        SAVE_ICON_FRAMES, icon_frames);
    if (save_slot_buffer) heap_funcs.heap_free(save_slot_buffer);
    if (save_system_buffer) heap_funcs.heap_free(save_system_buffer);
    save_slot_buffer = heap_funcs.heap_alloc(SLOT_BUFFER, 2);
    save_system_buffer = heap_funcs.heap_alloc(BLOCK_BUFFER, 2);
    cdload_module.cdload_request(MESSAGES + records_language);
    cdload_module.cdload_request(169 + records_language);
    cdload_module.cdload_request(148 + records_language);
}

static int32_t save_files_pending(void) {
    return cdload_module.cdload_pending(MESSAGES + records_language) ||
           cdload_module.cdload_pending(169 + records_language) || cdload_module.cdload_pending(148 + records_language);
}

static void save_free_buffers(void) {
    heap_funcs.heap_free(save_slot_buffer);
    heap_funcs.heap_free(save_system_buffer);
    save_slot_buffer = save_system_buffer = 0;
}

const struct screen_funcs_table screen_funcs = {save_load, save_files_pending, save_free_buffers, window_anim_start,
                                                window_anim_step};

/* The area of the map the screen was opened from: the last row that names it, 0 without one. */
static int32_t save_area_of(int32_t map) {
    const struct save_map_area_row* row;
    int32_t area = 0;
    for (row = save_map_area_table; row->map; row++)
        if (row->map == map) area = row->area;
    return area;
}

/* The slot image and its summary in the system block. */
static void save_build(struct save_screen* s, int32_t slot) {
    struct save_slot_summary* summary = (struct save_slot_summary*)(save_system_buffer + 8) + slot;
    int32_t k, member;
    memcpy(save_slot_buffer, &gamestate_data, SLOT_BYTES);
    save_slot_buffer[2] = 4;
    save_slot_buffer[0] = (uint8_t)memcard_funcs.memcard_checksum(save_slot_buffer + 4, SLOT_BYTES - 4);
    memcpy(summary->name, gamestate_data.name, sizeof summary->name);
    summary->area = s->area;
    summary->place = s->place;
    summary->money = gamestate_data.money;
    summary->play_acc = gamestate_data.play_acc;
    summary->hours = gamestate_data.hours;
    summary->minutes = gamestate_data.minutes;
    summary->seconds = gamestate_data.seconds | (uint32_t)gamestate_data.stopped << 16;
    for (k = 0; k < 3; k++) {
        member = gamestate_data.funcs.gamestate_party_member(k);
        summary->codes[k] = member < 0 ? 0 : gamestate_data.creatures[member].code;
        summary->levels[k] = member < 0 ? 0 : gamestate_data.creatures[member].record.stats[STAT_LEVEL];
    }
    save_system_buffer[1] = (uint8_t)slot;
    save_system_buffer[0] = (uint8_t)memcard_funcs.memcard_checksum(save_system_buffer + 4, BLOCK_BYTES - 4);
}

static void save_screen_task(struct task_object* task, void* work) {
    struct save_screen* s = (struct save_screen*)task;
    int32_t result;
    (void)work;
    switch (task->state) {
    case 0:
        if (task->substate == 0) {
            screen_funcs.load();
            task->next_substate(task);
        } else if (!screen_funcs.files_pending() && !sound_module.sound_busy()) {
            sound_module.sound_play(SAVE_MUSIC);
            task->set_state(task, 1);
        }
        break;
    case 1:
        switch (task->substate) {
        case 0:
            if ((result = memcard_funcs.memcard_accept(0))) task->set_substate(task, result == 1 || result == 4 ? 1 : 9);
            break;
        case 1:
            if (memcard_funcs.memcard_read(0, save_system_buffer, BLOCK_BYTES, 1)) {
                if (s->mode == 0) save_build(s, 0);
                task->next_substate(task);
            }
            break;
        case 2:
            if (s->mode != 0 || memcard_funcs.memcard_write(0, save_system_buffer, BLOCK_BYTES, 1)) task->next_substate(task);
            break;
        case 3:
            if (s->mode != 0 || memcard_funcs.memcard_write(0, save_slot_buffer, SLOT_BYTES, 2)) task->set_state(task, 3);
            break;
        default:
            task->step = 1;
            task->set_state(task, 3);
            break;
        }
        break;
    case 3:
        sound_module.sound_stop_sequence(SAVE_MUSIC);
        if (task->step == 0)
            gamestate_data.funcs.gamestate_set_pending_map(gamestate_data.return_map, 0);
        else
            gamestate_data.funcs.gamestate_set_pending_map(s->mode ? 0x0E00 : gamestate_data.funcs.gamestate_previous_map(), 0);
        screen_funcs.free_buffers();
        break;
    }
}

static struct task_object* save_screen_new(void) {
    struct save_screen* s = (struct save_screen*)task_create(save_screen_task, 160, 16 * 8);
    s->mode = gamestate_data.funcs.gamestate_scene_param() >= 0;
    s->area = save_area_of(gamestate_data.funcs.gamestate_previous_map());
    s->place = save_place_table[gamestate_data.funcs.gamestate_current_map() & 0xFF];
    s->depth = 4096;
    sound_module.sound_load_bank(SAVE_BANK);
    return &s->task;
}

static void stgmcard_scene(struct task_object* task, void* work) {
    struct task_object** places = work;
    if (task->state != 0) return;
    screen_display(0x5000, 2, LAYER);
    places[0] = save_screen_new();
    task->next_state(task);
}

PINNED_CODE(stgmcard_entry) struct task_object* stgmcard_entry(void) { return task_create(stgmcard_scene, 136, 8 * 8); }
