// The game state's map functions: the current, pending and previous map and the scene
// parameter that a scene change carries.
#include "src/main/gamestate.h"

void gamestate_apply_pending_map() {
    if (!gamestate_data.pending_map) return;
    gamestate_data.previous_map = gamestate_data.current_map;
    gamestate_data.current_map = gamestate_data.pending_map;
    gamestate_data.pending_map = 0;
}

int32_t gamestate_current_map() { return gamestate_data.current_map; }
int32_t gamestate_scene_param() { return gamestate_data.scene_param; }

// A later request before the change replaces an earlier one.
void gamestate_set_pending_map(int32_t map, int32_t param) {
    gamestate_data.pending_map = map;
    gamestate_data.scene_param = param;
}

int32_t gamestate_has_pending_map() { return gamestate_data.pending_map != 0 ? 1 : 0; }
int32_t gamestate_previous_map() { return gamestate_data.previous_map; }
