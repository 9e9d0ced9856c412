// A stand-in for the status screen's party page with its equipment and skill sub-pages: the
// call is recorded and the page ends on its first frame, so the field menu comes back.
#include "src/ststatus/ststatus_party_standin.h"

#include "src/main/standin_calls.h"
#include "src/main/task.h"

namespace {

void party_page_task(task_object* task, void*) {
    if (task->state != TASK_STATE_END) task->set_state(task, TASK_STATE_END);
}

} // namespace

task_object* status_party_page_new(int32_t layer_key) {
    standin_call("status_party_page_new", "%d", layer_key);
    return task_create(party_page_task, (int32_t)sizeof(task_object), 0);
}
