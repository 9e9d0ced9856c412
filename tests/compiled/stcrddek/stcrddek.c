/* STCRDDEK: the entry, the scene and the deck editor's task, which renames the first deck with
   the keyboard and goes back to the map it was opened from. */
#include "keyboard.h"

#include "screen.h"

/* Loads what the deck editor needs, runs the keyboard on the first deck's name and then asks for
   the previous map. stcrddek_entry creates the scene, which creates deck_edit_task; that task
   reaches loading and polling through screen_funcs. Its states go from loading to creating the
   keyboard to watching it, and the keyboard's own state and substate tell it when to take the name
   and when to leave. */
enum { LAYER = 4096 };

struct screen_funcs_table {
    void (*load_files)(void);
    int32_t (*files_pending)(void);
    void (*anim_start)(struct window_anim* anim, int32_t open);
    int32_t (*anim_step)(struct window_anim* anim);
};

static void stcrddek_load_files(void) {
    static const int32_t files[] = {2038, 2039, 2040, 2041, 2042};
    struct tim_object tim;
    uint32_t i;
    tim_init(&tim);
    tim_set_image_pos(640, 0);
    tim_upload_file(cdload_module.cdload_get_entry(1602 << 16));
    for (i = 0; i < COUNT_OF(files); i++) cdload_module.cdload_request(files[i]);
    /* The language is added to a base number: language 0 requests 22, 29, 50 and 134, language 1
       requests 23, 30, 51 and 135. */
    cdload_module.cdload_request(records_language + 22);
    cdload_module.cdload_request(records_language + 29);
    cdload_module.cdload_request(records_language + 50);
    cdload_module.cdload_request(records_language + 134);
    cdload_module.cdload_request(1905);
}

/* The keyboard reads its texts from 134 plus the language and its picture from 1905, so both have
   to be in before deck_edit_task goes on. */
static int32_t stcrddek_files_pending(void) {
    return cdload_module.cdload_pending(records_language + 22) || cdload_module.cdload_pending(records_language + 29) ||
           cdload_module.cdload_pending(records_language + 50) || cdload_module.cdload_pending(records_language + 134) ||
           cdload_module.cdload_pending(1905);
}

const struct screen_funcs_table screen_funcs = {stcrddek_load_files, stcrddek_files_pending, window_anim_start,
                                                window_anim_step};

static void deck_edit_task(struct task_object* task, void* work) {
    struct task_object** places = work;
    /* The slot is filled in state 1, so k may be used from state 2 on. */
    struct keyboard* k = (struct keyboard*)places[0];
    switch (task->state) {
    case 0:
        if (task->substate != 1) {
            screen_funcs.load_files();
            task->set_substate(task, 1);
        } else if (!screen_funcs.files_pending()) {
            task->next_state(task);
        }
        break;
    case 1:
        places[0] = &keyboard_new((const uint8_t*)gamestate_data.decks[0].name)->task;
        task->next_state(task);
        break;
    case 2:
        /* The name is copied before finish, which changes the substate and so keeps this branch
           from running twice. The deck's name needs room for the 20 bytes that take_text writes.
           The map is asked for only after the keyboard has closed and reached state 2. */
        if (k->task.substate == KEYBOARD_FINISHED) {
            k->take_text(k, (uint8_t*)gamestate_data.decks[0].name);
            k->finish(k);
        } else if (k->task.state == 2) {
            k->task.set_state(&k->task, 3);
            gamestate_data.funcs.gamestate_set_pending_map(gamestate_data.funcs.gamestate_previous_map(),
                                                           gamestate_data.funcs.gamestate_scene_param());
            task->set_state(task, 3);
        }
        break;
    }
}

PINNED_CODE(stcrddek_scene) void stcrddek_scene(struct task_object* task, void* work) {
    struct task_object** places = work;
    if (task->state != 0) return;
    screen_display(61440, 3, LAYER);
    places[0] = task_create(deck_edit_task, 160, 8 * 8);
    task->next_state(task);
}

PINNED_CODE(stcrddek_entry) struct task_object* stcrddek_entry(void) { return task_create(stcrddek_scene, 128, 8); }
