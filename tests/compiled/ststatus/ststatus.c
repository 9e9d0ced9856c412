/* STSTATUS: the entry, the scene and the status screen's task, which opens the page the field
   menu chose. */
#include "status.h"

#include "screen.h"

/* Loads the status screen's files, opens the page picked by the field menu and goes back to the
   return map when that page ends. The entry creates the scene and the scene the status task, whose
   creation already requests the region's picture and data files; its first run requests the texts.
   No page opens until all of these have arrived, so a page can read the region's data at once. The
   page lives in places[1], and a null there is the sign that it has ended. */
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
    /* Each number is the file of language 0 and the language is added: 176 becomes 177 for
       language 1. The pending check must build the numbers the same way. */
    for (i = 0; i < COUNT_OF(status_texts); i++) cdload_module.cdload_request(status_texts[i] + records_language);
}

static int32_t status_files_pending(void) {
    uint32_t i;
    for (i = 0; i < COUNT_OF(status_texts); i++)
        if (cdload_module.cdload_pending(status_texts[i] + records_language)) return 1;
    return 0;
}

/* The two slide entries are null and must not be called. */
const struct status_screen_funcs screen_funcs = {status_load, status_files_pending, window_anim_start, window_anim_step,
                                                 0, 0, status_map_area_of};

/* The other pages are not part of this image: each makes a task (of its own size) that ends at
   once. */
static void page_ends(struct task_object* task, void* work) {
    (void)work;
    /* Set on the first run, so the status task soon finds its place empty and asks for the return
       map. */
    task->set_state(task, 3);
}
static struct task_object* items_page_new(int32_t depth) {
    (void)depth;
    return task_create(page_ends, 128, 8);
}
static struct task_object* order_page_new(int32_t depth) {
    (void)depth;
    return task_create(page_ends, 132, 8);
}
static struct task_object* techniques_page_new(int32_t depth) {
    (void)depth;
    return task_create(page_ends, 136, 8);
}
static struct task_object* party_page_new(int32_t depth) {
    (void)depth;
    return task_create(page_ends, 140, 8);
}
static struct task_object* option_page_new(int32_t depth) {
    (void)depth;
    return task_create(page_ends, 144, 8);
}
static struct task_object* card_page_new(int32_t depth) {
    (void)depth;
    return task_create(page_ends, 148, 8);
}

/* The pages by the field menu's row and choice. */
static struct task_object* (*const status_page_table[2][7])(int32_t depth) = {
    {items_page_new, order_page_new, status_map_new, techniques_page_new, party_page_new, option_page_new, 0},
    {items_page_new, order_page_new, status_map_new, techniques_page_new, party_page_new, card_page_new,
     option_page_new},
};

static void status_task(struct task_object* task, void* work) {
    struct status_main* s = (struct status_main*)task;
    struct task_object** places = work;
    struct task_object* (*page)(int32_t depth);
    switch (task->state) {
    case 0:
        if (task->substate == 0) {
            screen_funcs.load();
            /* Moving on here keeps load to one run; later runs only ask whether the files are
               still pending. */
            task->next_substate(task);
        } else if (!screen_funcs.files_pending() && !cdload_module.cdload_pending(s->picture_file) &&
                   !cdload_module.cdload_pending(s->data_file)) {
            task->set_state(task, 1);
        }
        break;
    case 1:
        if (task->substate == 0) {
            /* The second value of the choice picks the table's row, 0 or 1, and the first the
               column, 0 to 6; neither is checked here. */
            page = status_page_table[records_field_menu_choice[1]][records_field_menu_choice[0]];
            /* Row 0 has no page in column 6, and the null there falls back to the items page. */
            places[1] = (page ? page : items_page_new)(s->depth);
            task->next_substate(task);
        } else if (!places[1]) {
            /* Reached only after a page was created, since substate 0 fills the place first. */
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
    /* Maps past 0x02D6 give -1, unlike region_of in the map page, which gives 1. Both are
       non-zero, so the two sides still agree on files 1948 and 1947. */
    s->region = map <= 0x026F ? 0 : map <= 0x02D6 ? 1 : -1;
    s->picture_file = s->region ? 1948 : 1946;
    s->data_file = s->region ? 1947 : 1945;
    cdload_module.cdload_request(s->picture_file);
    cdload_module.cdload_request(s->data_file);
    return &s->task;
}

static void ststatus_scene(struct task_object* task, void* work) {
    struct task_object** places = work;
    /* The scene works in state 0 only; next_state below keeps a second status task from being
       made. */
    if (task->state != 0) return;
    screen_display(0x14000, 3, LAYER);
    places[0] = status_task_new();
    task->next_state(task);
}

/* The work area has room for eight places of 8 bytes, of which the scene fills the first. */
PINNED_CODE(ststatus_entry) struct task_object* ststatus_entry(void) { return task_create(ststatus_scene, 128, 8 * 8); }
