// The card game stage: the scene task sets the display up, runs the card-game task until the
// match is over and requests the map that the stage returns to.
#include "src/cardgame/cardgame_80095BFC.h"

#include "runtime/core/game_sections.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/cardgame_800A2F00.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/task.h"

namespace {

// Runs the stage as a task with three states. State 0 sets up the display, uploads the two sprite
// sheets and starts the card game, state 1 watches the game until it reports its end, and state 2
// requests the next map. The game task is kept in the scene task's single child place, through
// which states 0 and 1 share it.
enum : int32_t { SCENE_BUFFER_BYTES = 0xA000, STAGE_LAYER_CLASS = 3, MAP_RETURN_BITS = 0xF };

GAME_DATA(cardgame) vram_rect card_stage_rect = {0, 0, 320, 240};

task_object*& scene_place(task_object* task) { return ((task_object**)task->work)[0]; }

} // namespace

void card_upload_sheet(int32_t n, int32_t x) {
    const uint8_t* entry = cdload_module.cdload_get_entry(CARD_SPRITE_FILE << 16 | n);
    if (!entry) return;
    tim_object tim;
    // tim is a local, so the object that was current before goes back at the end; otherwise
    // tim_module could be left pointing into a finished stack frame.
    tim_object* previous = tim_module;
    tim_init(&tim);
    tim_set_image_pos(x, 0);
    tim_upload(entry);
    tim_make_current(previous);
}

void cardgame_scene(task_object* task, void*) {
    switch (task->state) {
    case 0: {
        gfx_module.gfx_reset();
        gfx_module.gfx_create_buffers(SCENE_BUFFER_BYTES);
        gfx_module.gfx_init_display(320, 240, 0, 0);
        // The two sprite sheets go beside the frame buffers.
        card_upload_sheet(0, 640);
        card_upload_sheet(1, 832);
        gfx_layer* layer = gfx_module.gfx_add_layer(&card_stage_rect, STAGE_LAYER_CLASS, CARD_LAYER_KEY);
        layer->set_background(layer, 31, 31, 31);
        scene_place(task) = card_game_new(gamestate_data.funcs.gamestate_scene_param());
        task->next_state(task);
        break;
    }
    case 1: {
        auto* game = (card_battle_state*)scene_place(task);
        if (game && game->end_stage == CARD_END_OVER) {
            task->set_state(task, 2);
            game->task.set_state(&game->task, TASK_STATE_END);
        }
        break;
    }
    case 2:
        // The substate lets the map request go out once, though the task stays in state 2. Map
        // 0x1503 has low bits 3 and leads to CARD_STAGE_SELECT_MAP, while 0x1500 has none and
        // leads to return_map.
        if (task->substate == 0) {
            int32_t map = gamestate_data.funcs.gamestate_current_map();
            int32_t next = (map & MAP_RETURN_BITS) != 0 ? CARD_STAGE_SELECT_MAP : gamestate_data.return_map;
            gamestate_data.funcs.gamestate_set_pending_map(next, 0);
            task->next_substate(task);
        }
        break;
    default: break;
    }
}

task_object* cardgame_entry() { return task_create(cardgame_scene, (int32_t)sizeof(task_object), TASK_PLACE_SIZE); }
