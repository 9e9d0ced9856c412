// The deck editor stage: the scene task sets the display up and creates the top screen; the
// top screen leaves through the map change. Then the overlay's fade constructor.
#include "src/stcrddek/stcrddek_800831F0.h"

#include "runtime/core/game_sections.h"
#include "src/main/fade.h"
#include "src/main/gfx.h"
#include "src/main/task.h"
#include "src/stcrddek/stcrddek_80088B34.h"

namespace {

enum : int32_t { SCENE_BUFFER_BYTES = 61440, LAYER_CLASS = 3 };

GAME_DATA(stcrddek) vram_rect deck_edit_screen_rect = {0, 0, 320, 240};

} // namespace

void stcrddek_scene(task_object* task, void*) {
    if (task->state != 0) return;
    gfx_module.gfx_reset();
    gfx_module.gfx_create_buffers(SCENE_BUFFER_BYTES);
    gfx_module.gfx_init_display(320, 240, 0, 0);
    gfx_layer* layer = gfx_module.gfx_add_layer(&deck_edit_screen_rect, LAYER_CLASS, DECK_EDIT_LAYER_KEY);
    // A black background turns the layer's clearing off: the background sprite covers it.
    layer->set_background(layer, 0, 0, 0);
    task_places(task)[0] = deck_edit_new();
    task->next_state(task);
}

task_object* stcrddek_entry() { return task_create(stcrddek_scene, (int32_t)sizeof(task_object), TASK_PLACE_SIZE); }

task_object* stcrddek_fade_new() { return fade_new(DECK_EDIT_LAYER_KEY); }
