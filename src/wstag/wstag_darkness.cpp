// The darkness task and its switch events. The dark state is the game state's darkness word, so
// it lasts from one visit of the map to the next until the map is entered afresh.
#include "src/wstag/wstag_darkness.h"

#include <cstring>

#include "runtime/core/overlay.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/prim_words.h"
#include "src/fieldstg/field.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/sound.h"

namespace {

enum : int32_t {
    SCREEN_W = 320,
    SCREEN_H = 256,
    WHITE = 255,
    MODE_TPAGE = 0x45, // texture page 5, semi-transparency mode 2 (subtractive)
    NO_FLASH = 0,
    FLASHING = 1,
};

// The class of the darkness task on each dark map's overlay.
struct dark_map {
    const char* overlay;
    int32_t cls;
};
const dark_map dark_maps[] = {{"WSTAG745", WSTAG745_DARKNESS_CLASS}, {"WSTAG746", WSTAG746_DARKNESS_CLASS}};

// The darkness task switched to the state; the sound plays unless it is already there.
void switch_to(int32_t state, int32_t flash) {
    const int32_t cls = wstag745_darkness_class();
    task_object* t = cls ? heap_objects.heap_objects_find(cls, -1, -1) : nullptr;
    if (!t) return;
    if (t->state != state) sound_module.sound_play(WSTAG_DARKNESS_SOUND);
    t->set_state(t, state);
    t->kind = flash;
}

// The rectangle first and the draw-mode word after it, each linked at the entry's head: the
// draw mode comes first in the entry.
void draw_dark() {
    gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_MAP);
    if (!layer) return;
    ot_tag* entry = layer->ot_entry(layer, WSTAG_DARKNESS_OT_ENTRY);
    uint8_t* packet = gfx_module.gfx_packet_ptr();
    auto* quad = (poly_f4_packet*)packet;
    prim_set_poly_f4(quad);
    prim_set_semitrans(quad, 1);
    quad->r = quad->g = quad->b = WHITE;
    const int16_t xy[8] = {0, 0, SCREEN_W, 0, 0, SCREEN_H, SCREEN_W, SCREEN_H};
    memcpy(quad->xy, xy, sizeof xy);
    ot_add_prim(entry, quad);
    void* mode = packet + sizeof(poly_f4_packet);
    prim_set_draw_mode(mode, 0, 1, MODE_TPAGE, nullptr);
    ot_add_prim(entry, mode);
    gfx_module.gfx_set_packet_ptr(packet + sizeof(poly_f4_packet) + 2 * sizeof(uint32_t));
}

} // namespace

void wstag745_darkness_task(task_object* task, void*) {
    if (task->state == TASK_STATE_START)
        task->set_state(task, gamestate_data.darkness ? WSTAG_DARKNESS_DARK : WSTAG_DARKNESS_LIT);
    switch (task->state) {
    case WSTAG_DARKNESS_LIT:
        if (task->kind != NO_FLASH) {
            task->next_substate(task);
            if (task->substate == WSTAG_DARKNESS_FLASH) {
                task->kind = NO_FLASH;
                task->set_state(task, WSTAG_DARKNESS_DARK);
                sound_module.sound_play(WSTAG_DARKNESS_SOUND);
            }
        }
        gamestate_data.darkness = 0;
        break;
    case WSTAG_DARKNESS_DARK:
        draw_dark();
        gamestate_data.darkness = 1;
        break;
    default: break;
    }
}

task_object* wstag745_darkness_new(int32_t cls) {
    return task_create_registered(wstag745_darkness_task, WSTAG_DARKNESS_BYTES, 0, cls);
}

int32_t wstag745_darkness_class() {
    const overlay_desc* o = overlay_current(2);
    for (const dark_map& m : dark_maps)
        if (o && strcmp(o->name, m.overlay) == 0) return m.cls;
    return 0;
}

task_object* wstag745_light_event_new(task_object*) {
    switch_to(WSTAG_DARKNESS_LIT, NO_FLASH);
    return nullptr;
}
task_object* wstag745_dark_event_new(task_object*) {
    switch_to(WSTAG_DARKNESS_DARK, NO_FLASH);
    return nullptr;
}
task_object* wstag745_flash_event_new(task_object*) {
    switch_to(WSTAG_DARKNESS_LIT, FLASHING);
    return nullptr;
}

void wstag745_init_darkness() {
    if (gamestate_data.new_map) gamestate_data.darkness = 0;
}
