/* STCRDSHP: the entry, the scene and the shop's task, which opens the pack list and goes back
   to the map it was opened from. */
#include "shop.h"

#include "screen.h"

static void card_shop_task(struct task_object* task, void* work) {
    struct task_object** places = work;
    switch (task->state) {
    case 0:
        cdload_module.cdload_request(106 + records_language);
        cdload_module.cdload_request(50 + records_language);
        task->next_state(task);
        break;
    case 1:
        if (task->substate == 0) {
            if (cdload_module.cdload_pending(106 + records_language)) break;
            places[0] = card_shop_list_new(task);
            task->next_substate(task);
        } else if (!places[0]) {
            gamestate_data.funcs.gamestate_set_pending_map(gamestate_data.funcs.gamestate_previous_map(), 0);
            task->set_state(task, 3);
        }
        break;
    }
}

static void stcrdshp_scene(struct task_object* task, void* work) {
    struct task_object** places = work;
    if (task->state != 0) return;
    screen_display(0x14000, 3, SHOP_LAYER);
    places[0] = task_create(card_shop_task, 160, 4 * 8);
    task->next_state(task);
}

PINNED_CODE(stcrdshp_entry) struct task_object* stcrdshp_entry(void) { return task_create(stcrdshp_scene, 128, 8); }
