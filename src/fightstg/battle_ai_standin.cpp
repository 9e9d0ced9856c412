// A stand-in of the enemy's action choice: recorded; it ends on its first frame.
#include "src/fightstg/battle_ai.h"

#include "src/fightstg/battle_standin_task.h"
#include "src/main/standin_calls.h"

task_object* battle_ai_new() {
    standin_call("battle_ai_new");
    return battle_standin_task((int32_t)sizeof(task_object), 2);
}
