/* STSTATUS: the entry, the scene and the status screen's task, which opens the page the field
   menu chose. */
#include "status.h"

#include "screen.h"

enum { LAYER = 0x1000 };

struct status_main {
    struct task_object task;
    int32_t depth, region;
    int32_t picture_file, data_file;
    int32_t frames, toggle;
};

static const int32_t status_texts[] = {176, 106, 99, 78, 71, 162, 155};

static void status_load(void) {
    struct tim_object tim;
    uint32_t i;
    tim_init(&tim);
    tim_set_image_pos(640, 256);
    tim_upload_file(cdload_module.cdload_get_entry(1029 << 16));
    for (i = 0; i < COUNT_OF(status_texts); i++) cdload_module.cdload_request(status_texts[i] + records_language);
}

static int32_t status_files_pending(void) {
    uint32_t i;
    for (i = 0; i < COUNT_OF(status_texts); i++)
        if (cdload_module.cdload_pending(status_texts[i] + records_language)) return 1;
    return 0;
}

const struct status_screen_funcs screen_funcs = {status_load, status_files_pending, window_anim_start, window_anim_step,
                                                 0, 0, status_map_area_of};

/* The pages by the field menu's row and choice; the other pages are not part of this image. */
static struct task_object* (*const status_page_table[2][7])(int32_t depth) = {
    {0, 0, status_map_new, 0, 0, 0, 0},
    {0, 0, status_map_new, 0, 0, 0, 0},
};

static void status_task(struct task_object* task, void* work) {
    struct status_main* s = (struct status_main*)task;
    struct task_object** places = work;
    struct task_object* (*page)(int32_t depth);
    switch (task->state) {
    case 0:
        if (task->substate == 0) {
            screen_funcs.load();
            task->next_substate(task);
        } else if (!screen_funcs.files_pending() && !cdload_module.cdload_pending(s->picture_file) &&
                   !cdload_module.cdload_pending(s->data_file)) {
            task->set_state(task, 1);
        }
        break;
    case 1:
        if (task->substate == 0) {
            page = status_page_table[records_field_menu_choice[1]][records_field_menu_choice[0]];
            if (page) places[1] = page(s->depth);
            task->next_substate(task);
        } else if (!places[1]) {
            gamestate_data.funcs.gamestate_set_pending_map(gamestate_data.return_map, 0);
            task->set_state(task, 3);
        }
        break;
    }
}

static struct task_object* status_task_new(void) {
    struct status_main* s = (struct status_main*)task_create(status_task, 168, 16 * 8);
    const int32_t map = gamestate_data.return_map;
    s->depth = LAYER;
    s->region = map <= 0x026F ? 0 : map <= 0x02D6 ? 1 : -1;
    s->picture_file = s->region ? 1948 : 1946;
    s->data_file = s->region ? 1947 : 1945;
    cdload_module.cdload_request(s->picture_file);
    cdload_module.cdload_request(s->data_file);
    return &s->task;
}

static void ststatus_scene(struct task_object* task, void* work) {
    struct task_object** places = work;
    if (task->state != 0) return;
    screen_display(0x14000, 3, LAYER);
    places[0] = status_task_new();
    task->next_state(task);
}

PINNED_CODE(ststatus_entry) struct task_object* ststatus_entry(void) { return task_create(ststatus_scene, 128, 8 * 8); }
