// A stand-in of the battle's arena: recorded; the random arena is drawn as the arena draws it,
// so the viewer's encounter record holds an arena that exists; the arena object ends on its
// first frame.
#include "src/fightstg/battle_arena.h"

#include "src/fightstg/battle_standin_task.h"
#include "src/main/pad.h"
#include "src/main/standin_calls.h"

int32_t battle_set_random() {
    standin_call("battle_set_random");
    return pad_random.pad_random_next() % 27 + 1;
}

task_object* battle_object_new(int32_t arena, int32_t fade_in) {
    standin_call("battle_object_new", "%d, %d", arena, fade_in);
    return battle_standin_task((int32_t)sizeof(task_object), 1);
}
