// The arena object: the arena's model faded in with its tint, the background colour and the
// ambient sound of its record in the arena table (file 459), exchanged for another arena with a
// fade out and in; the random arena and the arena's sequence-table file. File 459 and the model's
// file are read at once, as the console reads them: the arena is up, fading in, from the object's
// first running frame, under the opening camera sweep.
#include "runtime/core/bytes.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/fightstg/battle_arena.h"
#include "src/fightstg/battle_arena_object.h"
#include "src/fightstg/battle_model.h"
#include "src/fightstg/fightstg_8008AAF0.h"
#include "src/fightstg/fightstg_800A1E84.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/pad.h"
#include "src/main/sound.h"

GAME_DATA(fightstg) uint32_t battle_ambient_sounds[BATTLE_AMBIENT_SOUNDS] = {
    0xA004E03C, 0xA004E0BD, 0xA004E13E, 0xA004E1BF, 0xA004E240, 0xA004E2C1, 0xA004E342, 0xA004E3C3,
};

namespace {

enum : int32_t {
    MODEL_ENTRY = 0,
    SEQUENCES_ENTRY = 4,
    SEQUENCES_FILE = 6,
    AMBIENT = 8,
    BACKGROUND = 12,
    PARTS = 16,
    PART_COUNT = 8,
    NO_AMBIENT = -1,
    LIT = 128, // the tint of a faded-in arena
    CHANGING = BATTLE_ARENA_CHANGING,
    RANDOM_ARENAS = 27,
};

bool holds(int32_t id) {
    uint32_t bytes = cdload_file_bytes(BATTLE_ARENA_FILE);
    return id >= 0 && (uint64_t)(id + 1) * BATTLE_ARENA_RECORD_BYTES <= bytes;
}

// File 459, loaded and waited for when it is not in; null when the disc does not hold it (the
// loader would never read it: the wait would last for ever).
const uint8_t* arena_table() {
    bool on_disc = filetable_funcs.filetable_exists(BATTLE_ARENA_FILE) &&
                   filetable_funcs.filetable_sectors_of(BATTLE_ARENA_FILE) != 0;
    if (!cdload_file_bytes(BATTLE_ARENA_FILE) && !on_disc) return nullptr;
    return cdload_module.cdload_load_file(BATTLE_ARENA_FILE);
}

// The record of an arena id; null when file 459 is not on the disc or does not hold the id.
const uint8_t* arena_record(int32_t id) {
    const uint8_t* table = arena_table();
    return table && holds(id) ? table + id * BATTLE_ARENA_RECORD_BYTES : nullptr;
}

// The ambient sound of a record; 0 for none or an index outside the table.
uint32_t ambient_of(const uint8_t* record, int32_t id) {
    int32_t index = (int32_t)le32(record + AMBIENT);
    if (index == NO_AMBIENT) return 0;
    if (index < 0 || index >= BATTLE_AMBIENT_SOUNDS) {
        port_log("battle: arena %d names ambient sound %d, which does not exist: none plays", id, index);
        return 0;
    }
    return battle_ambient_sounds[index];
}

battle_model* model_of(battle_arena* a) { return (battle_model*)task_places(&a->task)[0]; }

void triple(int16_t* out, int32_t r, int32_t g, int32_t b) {
    out[0] = (int16_t)r, out[1] = (int16_t)g, out[2] = (int16_t)b;
}

void start_fade(battle_arena* a, int32_t frames) {
    a->progress = 0;
    a->speed = BATTLE_ARENA_FULL / frames;
    if (a->speed == 0) {
        // Past 4,096 frames the step would be nothing and the fade would never end.
        port_log("battle: an arena fade of %d frames moves one step a tick", frames);
        a->speed = 1;
    }
}

// Advances the fade by the frame time; → whether it has reached its end.
bool fade_step(battle_arena* a) {
    a->progress += a->speed * gfx_module.gfx_frame_ticks();
    if (a->progress > BATTLE_ARENA_FULL) a->progress = BATTLE_ARENA_FULL;
    battle_set_colours(a);
    return a->progress == BATTLE_ARENA_FULL;
}

// A fade of no time would never advance: it takes one frame.
int32_t fade_frames(int32_t frames, const char* which) {
    if (frames > 0) return frames;
    port_log("battle: an arena %s of %d frames takes 1", which, frames);
    return 1;
}

// The model's file is read at once when it is not in yet (a change asked for it at its start).
void load_arena(battle_arena* a, const uint8_t* record) {
    task_object* task = &a->task;
    a->control.attachment = 0;
    a->control.pass_a = {1, BATTLE_ARENA_LAYER, 0};
    battle_model* model = battle_model_new(le32(record + MODEL_ENTRY), le32(record + SEQUENCES_ENTRY),
                                           BATTLE_ARENA_TEXTURE_X, &a->control);
    task_places(task)[0] = model ? &model->task : nullptr;
    if (uint32_t ambient = ambient_of(record, a->arena_id)) a->sound_handle = (int16_t)sound_module.sound_play(ambient);
    if (auto* lights = (battle_lights*)heap_objects.heap_objects_find(BATTLE_TASK_CLASS_LIGHTS, -1, -1)) {
        if (const battle_light_set* set = lights->lookup(lights, a->arena_id)) lights->blend(lights, set, a->fade_in);
    }
    task->next_substate(task);
}

void show_arena(battle_arena* a, const uint8_t* record) {
    task_object* task = &a->task;
    battle_model* model = model_of(a);
    if (model && model->task.state != 1) return;
    if (model) {
        for (int32_t n = 0; n < PART_COUNT && record[PARTS + n] != 0; n++) battle_model_part_always(model, record[PARTS + n], 1);
        const uint8_t dark[3] = {0, 0, 0};
        battle_model_tint(model, 1, dark);
    }
    if (gfx_layer* layer = gfx_module.gfx_find_layer(BATTLE_BACKGROUND_LAYER)) layer->set_background(layer, 1, 1, 1);
    task->next_substate(task);
}

void run_arena(battle_arena* a) {
    task_object* task = &a->task;
    const uint8_t* record = arena_record(a->arena_id);
    if (!record) {
        if (task->substate == 0) {
            if (arena_table()) port_log("battle: arena %d is not in the arena table: none is shown", a->arena_id);
            else port_log("battle: the arena table (file %d) is not on the disc: no arena is shown", BATTLE_ARENA_FILE);
            task->set_substate(task, 4);
        }
        return;
    }
    switch (task->substate) {
    case 0:
        load_arena(a, record);
        return;
    case 1:
        show_arena(a, record);
        return;
    case 2:
        triple(a->tint_from, 0, 0, 0);
        triple(a->tint_to, LIT, LIT, LIT);
        triple(a->background_from, 0, 0, 0);
        triple(a->background_to, record[BACKGROUND], record[BACKGROUND + 1], record[BACKGROUND + 2]);
        start_fade(a, a->fade_in);
        task->next_substate(task);
        return;
    case 3:
        if (fade_step(a)) task->next_substate(task);
        return;
    default:
        return;
    }
}

void change_arena(battle_arena* a) {
    task_object* task = &a->task;
    const uint8_t* old = arena_record(a->old_arena_id);
    if (task->substate == 0) {
        if (const uint8_t* record = arena_record(a->arena_id))
            cdload_module.cdload_request((int32_t)(le32(record + MODEL_ENTRY) >> 16));
        triple(a->tint_from, LIT, LIT, LIT);
        triple(a->tint_to, 0, 0, 0);
        if (old) triple(a->background_from, old[BACKGROUND], old[BACKGROUND + 1], old[BACKGROUND + 2]);
        else triple(a->background_from, 0, 0, 0);
        triple(a->background_to, 0, 0, 0);
        start_fade(a, a->fade_out);
        task->next_substate(task);
    }
    if (!fade_step(a)) return;
    if (battle_model* model = model_of(a)) model->task.set_state(&model->task, TASK_STATE_END);
    task->set_state(task, 1);
    if (!old) return;
    if (uint32_t ambient = ambient_of(old, a->old_arena_id)) sound_module.sound_stop(ambient, a->sound_handle);
}

} // namespace

void battle_set_colours(battle_arena* a) {
    battle_camera_interp(a->tint_from, a->tint_to, a->progress, a->tint);
    battle_camera_interp(a->background_from, a->background_to, a->progress, a->background);
    if (battle_model* model = model_of(a)) {
        const uint8_t rgb[3] = {(uint8_t)a->tint[0], (uint8_t)a->tint[1], (uint8_t)a->tint[2]};
        battle_model_tint(model, 1, rgb);
    }
    gfx_layer* layer = gfx_module.gfx_find_layer(BATTLE_BACKGROUND_LAYER);
    if (!layer) return;
    int32_t r = a->background[0], g = a->background[1], b = a->background[2];
    // Black would switch the layer's background clear off: the darkest colour shown is (1, 1, 1).
    if ((r | g | b) == 0) r = g = b = 1;
    layer->set_background(layer, r, g, b);
}

void battle_set_task(task_object* task, void*) {
    auto* a = (battle_arena*)task;
    switch (task->state) {
    case TASK_STATE_START:
        task->next_state(task);
        return;
    case 1:
        run_arena(a);
        return;
    case CHANGING:
        change_arena(a);
        return;
    default:
        return;
    }
}

void battle_set_change(task_object* task, int32_t id, int32_t fade_out, int32_t fade_in) {
    if (!task) return;
    auto* a = (battle_arena*)task;
    if (id == a->arena_id) return;
    // The table is in once the arena object has run; until then the object checks the id itself.
    if (cdload_file_bytes(BATTLE_ARENA_FILE) && !arena_record(id)) {
        port_log("battle: arena %d is not in the arena table: arena %d stays", id, a->arena_id);
        return;
    }
    a->old_arena_id = a->arena_id;
    a->arena_id = id;
    a->fade_out = fade_frames(fade_out, "fade-out");
    a->fade_in = fade_frames(fade_in, "fade-in");
    task->set_state(task, CHANGING);
}

int32_t battle_set_random() { return pad_random.pad_random_next() % RANDOM_ARENAS + 1; }

int32_t battle_set_field6(int32_t arena) {
    const uint8_t* record = arena_record(arena);
    return record ? (int16_t)le16(record + SEQUENCES_FILE) : 0;
}

task_object* battle_object_new(int32_t arena, int32_t fade_in) {
    auto* a = (battle_arena*)task_create_registered(battle_set_task, (int32_t)sizeof(battle_arena),
                                                    (int32_t)TASK_PLACE_SIZE, BATTLE_TASK_CLASS_ARENA);
    a->arena_id = arena;
    a->old_arena_id = arena;
    a->fade_in = fade_frames(fade_in, "fade-in");
    a->change = battle_set_change;
    return &a->task;
}
