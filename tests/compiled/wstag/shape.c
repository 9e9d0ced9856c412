/* The entry and stage task of a stage script that starts nothing on its own: linked into each
   such overlay, whose stage_init it calls. */
#include "stage.h"

void stage_init(void);

static void stage_task(struct task_object* task, void* work) {
    (void)work;
    if (task->state == 0) task->next_state(task);
}

PINNED_CODE(stage_entry) struct task_object* stage_entry(struct task_object* parent) {
    struct stage_task* s = (struct stage_task*)task_create(stage_task, 136, 0);
    s->parent = parent;
    stage_init();
    return &s->task;
}
