// A stand-in of the battle's action tasks not built yet: the enemy flows and the counter task,
// recorded; each ends on its first frame.
#include "src/fightstg/battle_actions.h"

#include "src/fightstg/battle_standin_task.h"
#include "src/main/standin_calls.h"

task_object* battle_flow2_new() {
    standin_call("battle_flow2_new");
    return battle_standin_task((int32_t)sizeof(task_object), 1);
}

task_object* battle_flow3_new(int32_t entry, int32_t no_down_event) {
    standin_call("battle_flow3_new", "%d, %d", entry, no_down_event);
    return battle_standin_task((int32_t)sizeof(task_object), 1);
}

task_object* battle_technique_new(int32_t side, int32_t received, int32_t no_down_event) {
    standin_call("battle_technique_new", "%d, %d, %d", side, received, no_down_event);
    return battle_standin_task((int32_t)sizeof(task_object), 1);
}
