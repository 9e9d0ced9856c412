// A stand-in of the battle's arena: recorded; the random arena is drawn as the arena draws it,
// so the viewer's encounter record holds an arena that exists.
#include "src/fightstg/battle_arena.h"

#include "src/main/pad.h"
#include "src/main/standin_calls.h"

int32_t battle_set_random() {
    standin_call("battle_set_random");
    return pad_random.pad_random_next() % 27 + 1;
}
