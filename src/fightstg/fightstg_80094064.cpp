// The battle menus' portrait window: the party's current fighter drawn a second time into a 3D
// window of its own, seen through a portrait camera, inside the window's frame sprite.
#include "runtime/core/game_sections.h"
#include "src/fightstg/battle_portrait_camera.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/battle_status.h"
#include "src/fightstg/fightstg_8009ADD4.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"

namespace {

enum : int32_t {
    PORTRAIT_LAYER = 4105,
    PORTRAIT_BITS = 12,
    PORTRAIT_CENTRE_X = 258,
    PORTRAIT_CENTRE_Y = 106,
    PORTRAIT_LIST = 50,
};

const vram_rect portrait_rect = {208, 76, 100, 60};

} // namespace

// The layer keeps using the rectangle it was added with.
GAME_BSS(fightstg) vram_rect battle_portrait_rect;

void battle_portrait_view_task(task_object* task, void* work) {
    auto* view = (battle_portrait_view*)task;
    auto** places = (task_object**)work;
    switch (task->state) {
    case TASK_STATE_START: {
        battle_portrait_rect = portrait_rect;
        auto* layer = gfx_module.gfx_add_layer(&battle_portrait_rect, PORTRAIT_BITS, PORTRAIT_LAYER);
        view->layer = layer;
        layer->set_draw_offset(layer, PORTRAIT_CENTRE_X, PORTRAIT_CENTRE_Y);
        layer->list_create(layer, PORTRAIT_LIST);
        task->next_state(task);
        return;
    }
    case 1: {
        // Until the scene holds the party's model, the next frame tries again.
        battle_model_control* place = nullptr;
        if (task->substate == 0 && heap_objects.heap_objects_find(BATTLE_TASK_CLASS_SCENE, -1, -1))
            place = battle_scene_find(0);
        if (place) {
            place->pass_b.style = 0;
            place->pass_b.on = 1;
            place->pass_b.layer = PORTRAIT_LAYER;
            battle_portrait_camera* camera = battle_portrait_camera_new(place->attachment, place);
            // The new camera takes the free place; the one it replaces ends.
            int32_t old = places[0] ? 0 : 1;
            places[1 - old] = &camera->task;
            if (places[old]) places[old]->set_state(places[old], TASK_STATE_END);
            task->next_substate(task);
        }
        battle_portrait_frame();
        return;
    }
    case 2:
        task->next_state(task);
        return;
    default:
        if (!view->layer) return;
        if (battle_model_control* place = battle_scene_find(0)) place->pass_b.on = 0;
        gfx_module.gfx_remove_layer(PORTRAIT_LAYER);
        return;
    }
}

battle_portrait_view* battle_portrait_new() {
    return (battle_portrait_view*)task_create(battle_portrait_view_task, (int32_t)sizeof(battle_portrait_view),
                                              BATTLE_PORTRAIT_PLACES * (int32_t)TASK_PLACE_SIZE);
}
