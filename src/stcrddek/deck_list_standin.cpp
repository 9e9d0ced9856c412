// A stand-in of the deck list screen: recorded; the screen ends on its first frame, so the top
// screen opens again with the deck unchanged.
#include "src/main/standin_calls.h"
#include "src/main/task.h"
#include "src/stcrddek/deck_list.h"

namespace {

void end_at_once(task_object* task, void*) { task->set_state(task, TASK_STATE_END); }

} // namespace

task_object* deck_list_new(task_object*, int32_t deck) {
    standin_call("deck_list_new", "%d", (int)deck);
    return task_create(end_at_once, (int32_t)sizeof(task_object), 0);
}
