// The battle's sprite sets and effect models: a sprite set plays each track of a sprite key's
// animation data as a key-frame sprite anchored at a scene point; an effect model plays a small
// model of the effect table once. Their tables are the overlay's data, taken from the disc.
#include "src/fightstg/fightstg_8008921C.h"

#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/fightstg/battle_effects.h"
#include "src/fightstg/battle_model.h"
#include "src/fightstg/battle_motion.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/fightstg_8008B69C.h"
#include "src/fightstg/fightstg_8009E53C.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gfx.h"

// Filled from FIGHTSTG's file by the import; empty tables end at their first row.
GAME_DATA(fightstg) battle_sprite_row battle_sprite_table[BATTLE_SPRITE_ROWS] = {{BATTLE_SPRITE_END, 0, 0}};
GAME_DATA(fightstg) battle_image_set battle_image_sets[BATTLE_IMAGE_SETS];
GAME_DATA(fightstg) battle_effect_row battle_effect_table[BATTLE_EFFECT_ROWS];

namespace {

enum : int32_t {
    VALUE_FRAME = 0,   // the frame table's sprite
    VALUE_PALETTE = 1, // the palette row offset
    VALUE_X = 2,       // added to the screen position
    VALUE_Y = 3,
    VALUE_SCALE_X = 4, // 4096 = 1.0; 0 hides the sprite in that frame
    VALUE_SCALE_Y = 5,
    VALUE_ROTATION = 6, // three values
    SCALE_ONE = 4096,
    SCREEN_NEAR = 0x7FFF, // an anchor z that makes the anchor a screen position at depth 0
    SCREEN_FAR = -1,      // ... at the deepest depth
    DEPTH_FAR = 4095,
    OVERLAY_LAYER = 0x1006, // the sprites of the transformation's keys
    SCENE_LAYER = 0x1004,
    SPRITE_DONE = 2, // the track has ended: the task ends on its next frame
    EFFECT_PLAYING = 1,
};

bool overlay_key(int32_t key) { return (key >= 1000 && key <= 1002) || key == 1007; }

// The last row of a key in a table that ends at its end key, or null.
template <typename Row, size_t N>
const Row* last_row(const Row (&table)[N], int32_t end, int32_t key) {
    const Row* found = nullptr;
    for (const Row& row : table) {
        if (row.key == end) break;
        if (row.key == key) found = &row;
    }
    return found;
}

const battle_image_set* image_set(int32_t index) {
    return index >= 0 && index < BATTLE_IMAGE_SETS ? &battle_image_sets[index] : nullptr;
}

int32_t bits_set(int32_t flags) {
    int32_t n = 0;
    for (int32_t k = 0; k < BATTLE_SPRITE_VALUES; k++) n += (flags >> k) & 1;
    return n;
}

int16_t word_at(const uint8_t* p, int32_t word) { return (int16_t)le16(p + 2 * word); }

// The header of the sprite's track; false (with a log line) when the header or the frame records
// it names would read past the track's entry.
bool read_header(battle_keyframe_sprite* s) {
    uint32_t words = s->track_bytes / 2;
    if (!s->track || words < BATTLE_SPRITE_HEADER_WORDS) {
        port_log("battle: sprite track of %u bytes holds no header: the sprite ends", s->track_bytes);
        return false;
    }
    s->flags = word_at(s->track, 0);
    s->stride = word_at(s->track, 1);
    s->frames = word_at(s->track, 2);
    for (int32_t k = 0; k < BATTLE_SPRITE_VALUES; k++) s->values[k] = word_at(s->track, 3 + k);
    int32_t record = bits_set(s->flags);
    int64_t needed = s->frames <= 0 ? 0 : (int64_t)(s->frames - 1) * s->stride + record;
    if (s->stride < 0 || s->frames < 0 || (int64_t)BATTLE_SPRITE_HEADER_WORDS + needed > (int64_t)words) {
        port_log("battle: sprite track of %d frames of %d words reads past its %u words: the sprite ends", s->frames,
                 s->stride, words);
        return false;
    }
    return true;
}

// The values of the current frame's record replace those whose flag bits are set.
void read_frame(battle_keyframe_sprite* s) {
    int32_t word = BATTLE_SPRITE_HEADER_WORDS + s->frame * s->stride;
    for (int32_t k = 0; k < BATTLE_SPRITE_VALUES; k++) {
        if (s->flags & (1 << k)) s->values[k] = word_at(s->track, word++);
    }
}

// The byte length of a track of the animation data: up to the next track, else to the end of
// the data's entry; 0 for a track outside it.
uint32_t track_room(const uint8_t* track, const uint8_t* next, const uint8_t* data, uint32_t data_bytes) {
    if (!track || track < data || track >= data + data_bytes) return 0;
    uint32_t room = (uint32_t)(data + data_bytes - track);
    if (next > track && (uint32_t)(next - track) < room) room = (uint32_t)(next - track);
    return room;
}

} // namespace

void fightstg_8008921C(battle_keyframe_sprite* s) {
    gfx_layer* layer = gfx_module.gfx_find_layer(s->layer);
    if (!layer) return;
    int16_t screen[3];
    const int16_t* anchor = s->anchor;
    if (anchor[2] == SCREEN_NEAR || anchor[2] == SCREEN_FAR) {
        screen[0] = anchor[0];
        screen[1] = anchor[1];
        screen[2] = (int16_t)(anchor[2] == SCREEN_NEAR ? 0 : DEPTH_FAR);
    } else {
        // Projected to the screen through the 3D layer: a sprite of the upper layer, which draws
        // from the screen's corner, stands where the 3D layer shows its anchor.
        gfx_layer* scene = gfx_module.gfx_find_layer(SCENE_LAYER);
        if (!scene) scene = layer;
        battle_clock_funcs.battle_project_point(scene, anchor, screen);
        screen[0] = (int16_t)(screen[0] + scene->env.ofs[0] - layer->env.ofs[0]);
        screen[1] = (int16_t)(screen[1] + scene->env.ofs[1] - layer->env.ofs[1]);
    }
    // Changed from the console, which took the depth as it came: the entry stays inside the
    // drawing layer's table (the upper layer has two entries).
    int32_t depth = screen[2] < 0 ? 0 : screen[2] >= layer->length ? layer->length - 1 : screen[2];
    sprite_object sprite;
    sprite_init(&sprite);
    sprite_make_current(&sprite);
    sprite_bind_layer_object(layer, depth);
    sprite_set_texture(s->image_x, s->image_y);
    sprite_set_palette_row(s->values[VALUE_PALETTE]);
    sprite_set_scale(s->values[VALUE_SCALE_X], s->values[VALUE_SCALE_Y], SCALE_ONE);
    sprite_set_rotation(s->values[VALUE_ROTATION], s->values[VALUE_ROTATION + 1], s->values[VALUE_ROTATION + 2]);
    const uint8_t* frames = s->second ? cdload_module.cdload_get_entry((int32_t)s->second) : nullptr;
    if (!frames) return;
    sprite_draw(frames, s->values[VALUE_FRAME], screen[0] + s->values[VALUE_X], screen[1] + s->values[VALUE_Y]);
}

void fightstg_800893DC(task_object* task, void*) {
    auto* s = (battle_keyframe_sprite*)task;
    switch (task->state) {
    case TASK_STATE_START:
        if (!read_header(s)) {
            task->set_state(task, TASK_STATE_END);
            return;
        }
        task->set_state(task, 1);
        [[fallthrough]];
    case 1:
        // A track of no frames, or a clock that jumped past its end, reads no record.
        if (s->frame < s->frames) {
            read_frame(s);
            if (s->values[VALUE_SCALE_X] != 0 && s->values[VALUE_SCALE_Y] != 0) fightstg_8008921C(s);
        }
        s->frame += battle_frame_step;
        if (s->frame >= s->frames) task->set_state(task, SPRITE_DONE);
        return;
    case SPRITE_DONE: task->set_state(task, TASK_STATE_END); return;
    default: return;
    }
}

task_object* fightstg_8008966C(const uint8_t* track, uint32_t track_bytes, uint32_t second,
                               const int32_t* image_position, const int16_t* anchor, int32_t layer) {
    auto* s = (battle_keyframe_sprite*)task_create(fightstg_800893DC, (int32_t)sizeof(battle_keyframe_sprite), 0);
    s->track = track;
    s->track_bytes = track ? track_bytes : 0;
    s->second = second;
    s->image_x = image_position[0];
    s->image_y = image_position[1];
    std::memcpy(s->anchor, anchor, sizeof s->anchor);
    s->layer = layer;
    s->frame = 0;
    return &s->task;
}

void fightstg_8008970C(task_object* task, void*) {
    auto* e = (battle_effect_model*)task;
    task_object** places = task_places(task);
    switch (task->state) {
    case TASK_STATE_START: {
        battle_model_control* c = &e->control;
        std::memset(c, 0, sizeof *c);
        c->used = 1;
        std::memcpy(c->position, e->position, sizeof c->position);
        std::memcpy(c->rotation, e->rotation, sizeof c->rotation);
        c->attachment = 0;
        c->pass_a = {1, SCENE_LAYER, 0};
        battle_model* model = battle_model_new(e->model, e->base, e->texture_x, c);
        if (!model) {
            // The model's files are not there (logged): nothing plays.
            task->set_state(task, TASK_STATE_END);
            return;
        }
        model->texture_y = e->texture_y;
        places[0] = &model->task;
        task->set_state(task, EFFECT_PLAYING);
        return;
    }
    case EFFECT_PLAYING:
        if (e->control.finished) task->set_state(task, TASK_STATE_END);
        return;
    default: return;
    }
}

int32_t fightstg_800897F8(int32_t key) {
    const battle_effect_row* row = last_row(battle_effect_table, BATTLE_EFFECT_END, key);
    return row ? (int32_t)(row->model >> 16) : 0;
}

task_object* fightstg_80089844(int32_t key, const int16_t* position, const int16_t* rotation) {
    auto* e = (battle_effect_model*)task_create(fightstg_8008970C, (int32_t)sizeof(battle_effect_model),
                                                (int32_t)TASK_PLACE_SIZE);
    e->key = key;
    std::memcpy(e->position, position, sizeof e->position);
    std::memcpy(e->rotation, rotation, sizeof e->rotation);
    e->texture_x = BATTLE_EFFECT_TEXTURE_X;
    e->texture_y = BATTLE_EFFECT_TEXTURE_Y;
    const battle_effect_row* row = last_row(battle_effect_table, BATTLE_EFFECT_END, key);
    if (!row) {
        e->task.set_state(&e->task, TASK_STATE_END);
        return &e->task;
    }
    e->model = row->model;
    e->base = row->base;
    return &e->task;
}

void fightstg_80089978(int32_t key, uint32_t* image, uint32_t* second, int16_t* position) {
    const battle_sprite_row* row = last_row(battle_sprite_table, BATTLE_SPRITE_END, key);
    const battle_image_set* set = row ? image_set(row->image_set) : nullptr;
    *image = set ? set->image : 0;
    *second = set ? set->second : 0;
    position[0] = (int16_t)(set ? set->x : 0);
    position[1] = (int16_t)(set ? set->y : 0);
}

void fightstg_80089A24(task_object* task, void*) {
    auto* set = (battle_sprite_set*)task;
    task_object** places = task_places(task);
    if (task->state != TASK_STATE_START) {
        for (int32_t j = 0; j < BATTLE_SPRITE_TRACKS; j++) {
            if (places[j]) return;
        }
        task->set_state(task, TASK_STATE_END);
        return;
    }
    task->set_state(task, 1);
    const battle_image_set* images = image_set(set->image_set);
    uint8_t* data = set->entry ? cdload_module.cdload_get_entry((int32_t)set->entry) : nullptr;
    if (!images || !data) return;
    uint32_t room = battle_entry_bytes(data);
    int32_t tracks = 0;
    while (tracks < BATTLE_SPRITE_TRACKS && (uint32_t)(tracks + 1) * 4 <= room && le32(data + 4 * tracks) != 0) tracks++;
    const int32_t position[2] = {images->x, images->y};
    int32_t layer = overlay_key(set->key) ? OVERLAY_LAYER : SCENE_LAYER;
    for (int32_t j = 0; j < tracks; j++) {
        const uint8_t* track = cdload_module.cdload_buffer_entry(j, data);
        const uint8_t* next = j + 1 < tracks ? cdload_module.cdload_buffer_entry(j + 1, data) : nullptr;
        places[j] = fightstg_8008966C(track, track_room(track, next, data, room), images->second, position, set->anchor, layer);
    }
    set->sprites = tracks;
}

task_object* fightstg_80089BE4(int32_t key, const int16_t* position) {
    auto* set = (battle_sprite_set*)task_create(fightstg_80089A24, (int32_t)sizeof(battle_sprite_set),
                                                BATTLE_SPRITE_TRACKS * (int32_t)TASK_PLACE_SIZE);
    set->key = key;
    std::memcpy(set->anchor, position, 3 * sizeof(int16_t));
    set->anchor[3] = 0;
    const battle_sprite_row* row = last_row(battle_sprite_table, BATTLE_SPRITE_END, key);
    set->image_set = row ? row->image_set : -1;
    set->entry = row ? row->entry : 0;
    if (!row) set->task.set_state(&set->task, TASK_STATE_END);
    return &set->task;
}
