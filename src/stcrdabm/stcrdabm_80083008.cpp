// The card album stage: the overlay's fade constructor, then the scene task that sets the display
// up and creates the album; the album leaves through the map change.
#include "src/stcrdabm/stcrdabm_80083008.h"

#include "src/main/fade.h"
#include "src/screens/screen_scene.h"
#include "src/stcrdabm/stcrdabm_80083BFC.h"
#include "src/stcrdabm/stcrdabm_80084BC8.h"

namespace {

const screen_layer_spec album_layers[] = {{3, CARD_ALBUM_LAYER_KEY}};
// A black clear colour turns the layer's clearing off: the background sprite covers it.
const screen_display_spec album_display = {61440, album_layers, 1, 0, 0, 0};

} // namespace

task_object* stcrdabm_fade_new() { return fade_new(CARD_ALBUM_LAYER_KEY); }

void stcrdabm_scene(task_object* task, void*) {
    if (task->state != 0) return;
    screen_display_setup(album_display);
    task_places(task)[0] = card_album_new();
    task->next_state(task);
}

task_object* stcrdabm_entry() { return screen_scene_new(stcrdabm_scene, 1); }
