// Stand-ins of the sprite sets and the effect models: recorded. Both end on their first frame,
// and their image sets and files name no file.
#include "src/fightstg/battle_effects.h"
#include "src/fightstg/battle_motion.h"
#include "src/fightstg/battle_standin_task.h"
#include "src/main/standin_calls.h"

task_object* fightstg_80089BE4(int32_t key, const int16_t* position) {
    standin_call("fightstg_80089BE4", "%d, %d, %d, %d", key, position[0], position[1], position[2]);
    return battle_standin_task((int32_t)sizeof(task_object), 0);
}

void fightstg_80089978(int32_t key, uint32_t* image, uint32_t* second, int16_t* position) {
    standin_call("fightstg_80089978", "%d", key);
    *image = 0;
    *second = 0;
    position[0] = position[1] = position[2] = 0;
}

task_object* fightstg_80089844(int32_t key, const int16_t* position, const int16_t* rotation) {
    standin_call("fightstg_80089844", "%d, %d, %d, %d, %d, %d, %d", key, position[0], position[1], position[2],
                 rotation[0], rotation[1], rotation[2]);
    return battle_standin_task((int32_t)sizeof(task_object), 0);
}

int32_t fightstg_800897F8(int32_t key) {
    standin_call("fightstg_800897F8", "%d", key);
    return 0;
}
