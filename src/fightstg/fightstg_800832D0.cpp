// The battle models: a tree of parts with key-frame channels (translation, rotation, scale),
// played as sequences of key-frame runs and blends, evaluated into each part's scene matrix and
// queued for drawing on the layers its owner's control record names. The files are read through
// views of their formats: the header, the key lists and the sequence table.
#include <cstring>
#include <initializer_list>

#include "runtime/core/bytes.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "runtime/psyq/gte_lib.h"
#include "src/fightstg/battle_model.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/fightstg_800A1E84.h"
#include "src/fightstg/fightstg_8008B118.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/heap.h"

namespace {

enum : int32_t {
    FULL = 4096,
    BLEND_STEP = 0x8000, // bit 15 of step_a: a blend step with its weight below
    LOOP = 0x8000,
    END = 0xFFFF,
    SEQUENCE_END = 0x7FFF,
    RECORD_BYTES = 8, // a key or a sequence record
    HEADER_BYTES = 8,
    PART_RECORD_BYTES = 12,
    VISIBLE_SCALE = 48, // the OR of the scales at or below which a part is not drawn
    CHANNELS = 3,
    FIRST_PART_PLACE = 2,
    ATTACHMENT_PLACE = 0,
};

// The scene's root: the parent of every model's root record.
const battle_model_coord scene_root = {0, 0, 0, 1, {}, {}, {}, {{{FULL, 0, 0}, {0, FULL, 0}, {0, 0, FULL}}, 0, {0, 0, 0}},
                                       nullptr, {{{FULL, 0, 0}, {0, FULL, 0}, {0, 0, FULL}}, 0, {0, 0, 0}},
                                       {}, {}, {}, {}, {}};

battle_model_coord* coords(battle_model* m) { return (battle_model_coord*)m->coordinates; }

// An entry of a file already in the cache; null otherwise (the file is asked for, never waited on).
uint8_t* loaded_entry(uint32_t id) {
    int32_t file = (int32_t)(id >> 16);
    if (!file) return nullptr;
    if (!cdload_file_bytes(file)) {
        cdload_module.cdload_request(file);
        return nullptr;
    }
    return cdload_module.cdload_get_entry((int32_t)id);
}

// The model's header, read as the console reads it: a file on the disc that is not in yet is
// loaded and waited for (the battle's set-up adds its fighters before anything has asked for
// their files); a file the disc does not hold (no first sector or no sectors: the loader never
// reads it) gives none rather than a wait for ever.
uint8_t* header_entry_of(uint32_t id) {
    int32_t file = (int32_t)(id >> 16);
    if (!file) return nullptr;
    bool on_disc = filetable_funcs.filetable_exists(file) && filetable_funcs.filetable_sectors_of(file) != 0;
    if (!cdload_file_bytes(file) && !on_disc) return nullptr;
    return cdload_module.cdload_get_entry((int32_t)id);
}

// A key list: channel c of a part's key entry, its keys bounded by the next channel or the file.
struct key_list {
    const uint8_t* keys;
    int32_t count;
};

// Finds the part's three key lists in its key entry, so that a frame reads them without
// searching the file cache.
void resolve_keys(battle_model_coord* r) {
    uint8_t* entry = loaded_entry(r->key_entry);
    const uint8_t* lists[CHANNELS] = {};
    for (int32_t c = 0; entry && c < CHANNELS; c++) lists[c] = cdload_module.cdload_buffer_entry(c, entry);
    for (int32_t c = 0; c < CHANNELS; c++) {
        const uint8_t* list = lists[c];
        uint32_t room = cdload_bytes_from(list);
        const uint8_t* next = c + 1 < CHANNELS ? lists[c + 1] : nullptr;
        if (next > list && (uint32_t)(next - list) < room) room = (uint32_t)(next - list);
        r->keys[c] = list;
        r->key_count[c] = list ? (int32_t)(room / RECORD_BYTES) : 0;
    }
}

key_list keys_of(const battle_model_coord* r, int32_t channel) { return {r->keys[channel], r->key_count[channel]}; }

battle_model_key key_at(const key_list& l, int32_t n) {
    const uint8_t* p = l.keys + n * RECORD_BYTES;
    return {(int16_t)le16(p), (int16_t)le16(p + 2), (int16_t)le16(p + 4), (int16_t)le16(p + 6)};
}

// The first key at or beyond the frame; the last key when none is (the lists end at or beyond
// the highest frame that the sequences use).
int32_t key_from(const key_list& l, int32_t frame) {
    for (int32_t n = 0; n < l.count; n++)
        if (key_at(l, n).frame >= frame) return n;
    return l.count - 1;
}

battle_model_key* channel(battle_model_coord* r, int32_t c) {
    return c == 0 ? &r->translation : c == 1 ? &r->rotation : &r->scale;
}
battle_model_key* start_channel(battle_model_coord* r, int32_t c) {
    return c == 0 ? &r->start_translation : c == 1 ? &r->start_rotation : &r->start_scale;
}

void interp(const battle_model_key& from, const battle_model_key& to, int32_t progress, battle_model_key* out) {
    battle_camera_interp(&from.x, &to.x, progress, &out->x);
}

} // namespace

void battle_model_save_pose(battle_model* m) {
    for (int32_t k = 0; k < m->count; k++) {
        battle_model_coord* r = &coords(m)[k];
        for (int32_t c = 0; c < CHANNELS; c++) *start_channel(r, c) = *channel(r, c);
    }
}

namespace {

// The records of sequence s (from 1), or null when the table has no such sequence.
const uint8_t* sequence_records(battle_model* m, int32_t s) {
    uint8_t* table = loaded_entry(m->sequences_entry);
    if (!table || s < 1 || cdload_bytes_from(table) < 4) return nullptr;
    uint32_t first = le32(table);
    if ((uint32_t)(s - 1) >= first / 4) return nullptr;
    return cdload_module.cdload_buffer_entry(s - 1, table);
}

// Adds a step; → false once the step arrays are full.
bool add_step(battle_model* m, int32_t* i, int32_t a, int32_t b, int32_t from) {
    if (*i >= BATTLE_MODEL_STEPS) return false;
    m->step_a[*i] = (int16_t)a;
    m->step_b[*i] = (int16_t)b;
    m->step_from[*i] = (int16_t)from;
    ++*i;
    return true;
}

// The matrices of every record whose scale is large enough; the others keep their last.
void build_matrices(battle_model* m) {
    for (int32_t k = 0; k < m->count; k++) {
        battle_model_coord* r = &coords(m)[k];
        uint16_t scale = (uint16_t)(r->scale.x | r->scale.y | r->scale.z);
        if (scale <= VISIBLE_SCALE) {
            r->visible = 0;
            continue;
        }
        r->visible = 1;
        gte_svector angles = {r->rotation.x, r->rotation.y, r->rotation.z, 0};
        gte_rot_matrix_alt(&angles, &r->local);
        gte_lvector scales = {r->scale.x, r->scale.y, r->scale.z};
        gte_scale_matrix(&r->local, &scales);
        r->local.t[0] = r->translation.x, r->local.t[1] = r->translation.y, r->local.t[2] = r->translation.z;
        const gte_matrix& p = r->parent_record->scene;
        gte_mul_matrix0(&p, &r->local, &r->scene);
        gte_lvector t = {r->local.t[0], r->local.t[1], r->local.t[2]}, moved;
        gte_apply_matrix_lv(&p, &t, &moved);
        r->scene.t[0] = moved.x + p.t[0];
        r->scene.t[1] = moved.y + p.t[1];
        r->scene.t[2] = moved.z + p.t[2];
    }
}

void queue_parts(battle_model* m) {
    const battle_model_control* c = m->control;
    for (const battle_model_pass* pass : {&c->pass_a, &c->pass_b}) {
        if (!pass->on) continue;
        for (int32_t k = 1; k < m->count; k++) {
            auto* part = (battle_model_part*)task_places(&m->task)[k + 1];
            if (!part || !coords(m)[k].visible) continue;
            if (pass->style == 0) battle_model_queue_textured(part, pass->layer, &coords(m)[k].scene);
            else battle_model_queue_outline(part, pass->layer, &coords(m)[k].scene);
        }
    }
}

void start_model(battle_model* m) {
    task_object* task = &m->task;
    if (m->texture_entry) {
        if (const uint8_t* tim = loaded_entry(m->texture_entry)) {
            tim_object* previous = tim_module;
            tim_object texture;
            tim_init(&texture);
            tim_set_image_pos(m->texture_x, m->texture_y);
            tim_upload(tim);
            tim_make_current(previous);
        }
    }
    for (int32_t k = 1; k < m->count; k++) {
        battle_model_coord* r = &coords(m)[k];
        r->parent_record = r->parent >= 0 && r->parent < m->count ? &coords(m)[r->parent] : &coords(m)[0];
        battle_model_part* part = battle_model_part_new(r->mesh_entry, m->texture_x);
        // Changed from the console, whose parts kept texture y 0: an effect model's texture is at y 256.
        if (part) part->texture_y = m->texture_y;
        task_places(task)[k + 1] = part ? &part->task : nullptr;
    }
    battle_texture_anim* attachment = fightstg_8008B508(m, m->control->attachment);
    task_places(task)[ATTACHMENT_PLACE] = attachment ? &attachment->task : nullptr;
    m->sequence = 1;
    if (m->variant == 1) {
        for (int32_t s = 1; s <= 2; s++) {
            const uint8_t* records = sequence_records(m, s);
            m->idle_pose[s - 1] = records && cdload_bytes_from(records) >= RECORD_BYTES ? (int16_t)le16(records + 4) : 0;
        }
    }
    int32_t idle = m->control->idle & 1;
    battle_model_play(m, idle + 1, 1);
    m->control->requested = idle + 1;
    task->next_state(task);
}

} // namespace

void battle_model_blend_part(battle_model* m, int32_t part) {
    battle_model_coord* r = &coords(m)[part];
    for (int32_t c = 0; c < CHANNELS; c++) {
        key_list l = keys_of(r, c);
        if (l.count <= 0) continue;
        battle_model_key target = key_at(l, key_from(l, m->frame));
        const battle_model_key& start = *start_channel(r, c);
        battle_model_key* out = channel(r, c);
        bool any_zero = !start.x || !start.y || !start.z || !target.x || !target.y || !target.z;
        if (c == 2 && any_zero) *out = target;
        else interp(start, target, m->weight, out);
        out->frame = (int16_t)m->frame;
    }
}

void battle_model_key_part(battle_model* m, int32_t part, int32_t frame) {
    battle_model_coord* r = &coords(m)[part];
    for (int32_t c = 0; c < CHANNELS; c++) {
        key_list l = keys_of(r, c);
        if (l.count <= 0) continue;
        int32_t n = key_from(l, frame);
        battle_model_key k = key_at(l, n);
        battle_model_key* out = channel(r, c);
        battle_model_key h = n > 0 ? key_at(l, n - 1) : k;
        // A key at the frame, before the first key or past the last, or keys out of order: as it is.
        if (k.frame <= frame || n == 0 || h.frame >= k.frame) *out = k;
        else interp(h, k, (frame - h.frame) * FULL / (k.frame - h.frame), out);
        out->frame = (int16_t)frame;
    }
}

void battle_model_evaluate(battle_model* m) {
    battle_model_coord* root = &coords(m)[0];
    if (m->displacement[0] || m->displacement[1] || m->displacement[2]) {
        gte_svector d = {m->displacement[0], m->displacement[1], m->displacement[2], 0}, moved;
        gte_apply_rot_vector(&root->local, &d, &moved);
        root->translation.x = (int16_t)(root->translation.x + moved.x);
        root->translation.y = (int16_t)(root->translation.y + moved.y);
        root->translation.z = (int16_t)(root->translation.z + moved.z);
        m->displacement[0] = m->displacement[1] = m->displacement[2] = 0;
    }
    for (int32_t k = 1; k < m->count; k++) {
        if (m->blending) battle_model_blend_part(m, k);
        else battle_model_key_part(m, k, m->frame);
    }
}

void battle_model_play(battle_model* m, int32_t s, int32_t force) {
    if (force != 1 && s == m->sequence) return;
    for (int32_t k = 1; k < m->count; k++) resolve_keys(&coords(m)[k]);
    const uint8_t* records = sequence_records(m, s);
    if (!records) {
        port_log("battle: model sequence %d is not in its table: sequence %d goes on", s, m->sequence);
        // The owner's request is answered by the sequence that goes on, so it is not asked again.
        if (m->control->requested == s) m->control->requested = m->sequence;
        return;
    }
    m->sequence = s;
    m->done = 0;
    m->ends_idle = 0;
    int32_t records_count = (int32_t)(cdload_bytes_from(records) / RECORD_BYTES);
    int32_t i = 0;
    bool fits = true;
    for (int32_t n = 0; n < records_count && fits; n++) {
        const uint8_t* p = records + n * RECORD_BYTES;
        if ((int16_t)le16(p) == SEQUENCE_END) break;
        int32_t count = (int16_t)le16(p + 2), a = (int16_t)le16(p + 4), b = (int16_t)le16(p + 6);
        if (count == 0) {
            fits = add_step(m, &i, a, b, 0);
            break;
        }
        if (count < 0) continue;
        if (b != 0) {
            for (int32_t j = 0; j < count && fits; j++) fits = add_step(m, &i, a + j, 0, 0);
            continue;
        }
        int32_t target = n + 1 < records_count ? (int16_t)le16(p + RECORD_BYTES + 4) : -1;
        if (target == -1) {
            target = m->idle_pose[m->control->idle & 1];
            m->ends_idle = 1;
        }
        int32_t source = n == 0 ? -1 : (int16_t)le16(p - RECORD_BYTES + 6);
        for (int32_t j = 1; j <= count && fits; j++) fits = add_step(m, &i, (FULL * j / (count + 1)) | BLEND_STEP, target, source);
    }
    if (!fits) port_log("battle: model sequence %d is longer than %d steps: cut", s, BATTLE_MODEL_STEPS);
    m->steps = i;
    m->position = 1;
}

void battle_model_step(battle_model* m) {
    if (m->done) {
        m->blend_target = 0;
        m->blending = 0;
        if (m->variant == 1 && m->ends_idle) {
            m->control->requested = (m->control->idle & 1) + 1;
            battle_model_play(m, m->control->requested, 0);
        }
        return;
    }
    int32_t last = m->steps > 0 ? m->steps - 1 : 0;
    if (m->position > last) m->position = last;
    uint16_t a = (uint16_t)m->step_a[m->position];
    if (a & BLEND_STEP) {
        if (m->step_b[m->position] != m->blend_target) {
            m->blend_target = m->step_b[m->position];
            if (m->step_from[m->position] != -1)
                for (int32_t k = 1; k < m->count; k++) battle_model_key_part(m, k, m->step_from[m->position]);
            battle_model_save_pose(m);
        }
        m->frame = m->step_b[m->position];
        m->weight = a & 0x7FFF;
        m->blending = 1;
    } else {
        m->blend_target = 0;
        m->frame = a;
        m->blending = 0;
    }
    m->position += battle_frame_step;
    if (m->position > last) m->position = last;
    a = (uint16_t)m->step_a[m->position];
    if (a == LOOP) {
        int32_t to = m->step_b[m->position];
        if (to >= 0 && to < m->steps) {
            m->position = to;
            return;
        }
        port_log("battle: model sequence %d loops to step %d of %d: it ends", m->sequence, to, m->steps);
    } else if (a != END) {
        return;
    }
    m->done = 1;
    m->control->finished = 1;
}

void battle_model_task(task_object* task, void*) {
    auto* m = (battle_model*)task;
    battle_model_control* c = m->control;
    switch (task->state) {
    case TASK_STATE_START:
        start_model(m);
        return;
    case 1:
        break;
    case TASK_STATE_END:
        heap_funcs.heap_free(m->coordinates);
        m->coordinates = nullptr;
        return;
    default:
        return;
    }
    if (c->restart || c->requested != m->sequence) {
        c->restart = 0;
        battle_model_play(m, c->requested, 1);
        if (c->requested == 1) c->idle = 0;
        if (c->requested == 2) c->idle = 1;
    }
    battle_model_step(m);
    battle_model_evaluate(m);
    battle_model_coord* root = &coords(m)[0];
    root->translation = {c->position[0], c->position[1], c->position[2], 0};
    root->rotation = {c->rotation[0], c->rotation[1], c->rotation[2], 0};
    build_matrices(m);
    queue_parts(m);
}

void battle_model_tint(battle_model* m, int32_t on, const uint8_t* rgb) {
    for (int32_t k = 1; k < m->count; k++) {
        auto* part = (battle_model_part*)task_places(&m->task)[k + 1];
        if (!part) continue;
        part->tint_on = on;
        if (rgb) std::memcpy(part->tint, rgb, 3);
    }
}

void battle_model_part_always(battle_model* m, int32_t k, int32_t on) {
    if (k <= 0 || k >= m->count) return;
    if (auto* part = (battle_model_part*)task_places(&m->task)[k + 1]) part->always_draw = on;
}

int32_t battle_model_is_done(battle_model* m) { return m->done; }

battle_model* battle_model_create(uint32_t header_entry, uint32_t sequences, int32_t texture_x,
                                  battle_model_control* control, int32_t variant) {
    const uint8_t* header = header_entry_of(header_entry);
    uint32_t room = cdload_bytes_from(header);
    if (!header || room < HEADER_BYTES) {
        port_log("battle: model 0x%08X: no model header (file not on the disc, entry not in it or too short): no model",
                 header_entry);
        return nullptr;
    }
    int32_t parts = (int32_t)le32(header + 4);
    if (parts < 0 || (uint64_t)parts * PART_RECORD_BYTES + HEADER_BYTES > room) {
        port_log("battle: model 0x%08X has %d parts past its file's end: no model", header_entry, parts);
        return nullptr;
    }
    auto* m = (battle_model*)task_create_registered(battle_model_task, (int32_t)sizeof(battle_model),
                                                    (parts + 2) * (int32_t)TASK_PLACE_SIZE, BATTLE_TASK_CLASS_MODEL);
    m->count = parts + 1;
    m->coordinates = heap_funcs.heap_alloc_tagged((uint32_t)m->count * sizeof(battle_model_coord), 2);
    std::memset(m->coordinates, 0, (size_t)m->count * sizeof(battle_model_coord));
    m->texture_x = texture_x;
    m->texture_y = 0;
    m->control = control;
    m->variant = variant;
    uint32_t file = header_entry & 0xFFFF0000u;
    uint32_t texture = le32(header);
    m->texture_entry = texture ? file | texture : 0;
    m->sequences_entry = sequences;
    battle_model_coord* root = &coords(m)[0];
    root->local = scene_root.local;
    root->scene = scene_root.scene;
    root->parent_record = &scene_root;
    // The root always takes its owner's place: it is never scaled away.
    root->scale = {FULL, FULL, FULL, 0};
    for (int32_t k = 1; k <= parts; k++) {
        const uint8_t* p = header + HEADER_BYTES + (k - 1) * PART_RECORD_BYTES;
        battle_model_coord* r = &coords(m)[k];
        r->parent = (int32_t)le32(p);
        r->mesh_entry = file | (le32(p + 4) & 0xFFFF);
        r->key_entry = file | (le32(p + 8) & 0xFFFF);
    }
    m->play = battle_model_play;
    m->is_done = battle_model_is_done;
    m->tint = battle_model_tint;
    m->part_always = battle_model_part_always;
    return m;
}

int32_t battle_model_texture_size(uint32_t header_entry, int32_t* w, int32_t* h) {
    const uint8_t* header = header_entry_of(header_entry);
    if (!header || cdload_bytes_from(header) < HEADER_BYTES) return 0;
    uint32_t texture = le32(header);
    if (!texture) return 0;
    const uint8_t* tim = loaded_entry((header_entry & 0xFFFF0000u) | texture);
    return tim ? tim_image_size(tim, w, h) : 0;
}

battle_model* battle_model_new_fighter(uint32_t header, uint32_t sequences, int32_t texture_x,
                                       battle_model_control* control) {
    return battle_model_create(header, sequences, texture_x, control, 1);
}

battle_model* battle_model_new(uint32_t header, uint32_t sequences, int32_t texture_x, battle_model_control* control) {
    return battle_model_create(header, sequences, texture_x, control, 0);
}
