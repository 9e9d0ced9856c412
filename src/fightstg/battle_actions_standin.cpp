// A stand-in of the battle's turn tasks and of the after-hit task: recorded; each ends on its
// first frame.
#include "src/fightstg/battle_actions.h"

#include "src/fightstg/battle_standin_task.h"
#include "src/main/standin_calls.h"

task_object* battle_turn_new(int32_t item) {
    standin_call("battle_turn_new", "%d", item);
    return battle_standin_task((int32_t)sizeof(task_object), 0);
}

task_object* battle_turn2_new(int32_t side, int32_t technique) {
    standin_call("battle_turn2_new", "%d, %d", side, technique);
    return battle_standin_task((int32_t)sizeof(task_object), 0);
}

task_object* fightstg_80091B54(int32_t side) {
    standin_call("fightstg_80091B54", "%d", side);
    return battle_standin_task((int32_t)sizeof(task_object), 0);
}
