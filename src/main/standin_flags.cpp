// Stand-in of the story flags: every flag reads as clear and setting one only records it.
#include "runtime/core/game_sections.h"
#include "src/main/flags.h"
#include "src/main/standin_calls.h"

// Routes each slot of the flag record to a function that logs its call and keeps nothing, so
// setting a flag does not change what a later test answers.
GAME_DATA(main) gamestate_flags_record gamestate_flags = {
    {}, gamestate_flag_test_list, gamestate_flag_set, gamestate_flag_test, gamestate_flag_set_list,
    gamestate_map_enter_flags,
};

int32_t gamestate_flag_test_list(const uint16_t*) {
    standin_call("gamestate_flag_test_list");
    return 0;
}

void gamestate_flag_set(int32_t id, int32_t value) { standin_call("gamestate_flag_set", "0x%X, %d", id, value); }

// The answer tells whether a clear flag matches want: want 0 gives 1 and want 1 gives 0, whatever
// the id.
int32_t gamestate_flag_test(int32_t id, int32_t want) {
    standin_call("gamestate_flag_test", "0x%X, %d", id, want);
    return want ? 0 : 1;
}

void gamestate_flag_set_list(const uint16_t*) { standin_call("gamestate_flag_set_list"); }
void gamestate_map_enter_flags() { standin_call("gamestate_map_enter_flags"); }
