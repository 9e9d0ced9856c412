// The flames of map 0x2D7 and the animator of its two flame pieces.
#include "src/wstag/wstag_flames.h"

#include "src/fieldstg/field.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_map_sprite.h"

namespace {

enum : int32_t {
    CONTAINER_PLACES = WSTAG780_FLAMES + 1,
    ANIMATOR_PLACE = WSTAG780_FLAMES,
    OT_ENTRY = 4,
    FIRST_REMAINING = 2, // a flame starts with 2 to 4 units left on its entry
    REMAINING_SPREAD = 3,
};

void draw_flame(void* object, gfx_layer* layer, int32_t) {
    auto* f = (wstag780_flame*)object;
    if (f->task.state != 1) return;
    wstag_stage_sprite_draw(layer, OT_ENTRY, 0, f->image, f->x, f->y);
}

// The flame's record of the overlay's flame table; null when the data lacks the table (named
// once in the log): the flame then draws nothing.
const wstag_flame_record* flame_record(const wstag780_flame* f) {
    const wstag_tables& t = *wstag_current()->data;
    if (!wstag_table_present(WSTAG_TABLE_FLAME_RECORDS, t.flame_records, "flame table")) return nullptr;
    return f->task.kind >= 0 && f->task.kind < t.flame_record_count ? &t.flame_records[f->task.kind] : nullptr;
}

// Each flame starts on entry 0 or 1 of its list with a few units left, so the six do not flicker
// in step.
void flame_start(wstag780_flame* f) {
    if (const wstag_flame_record* r = flame_record(f)) {
        f->x = r->x;
        f->y = r->y;
    }
    f->state.index = (int16_t)(pad_random.pad_random_next() & 1);
    f->state.remaining = (int16_t)(pad_random.pad_random_next() % REMAINING_SPREAD + FIRST_REMAINING);
    f->task.next_state(&f->task);
}

void flame_run(wstag780_flame* f) {
    const wstag_flame_record* r = flame_record(f);
    if (!r || !r->list) return;
    f->image = frame_list_step(&f->state, r->list);
    gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_MAP);
    if (f->image && layer) layer->list_insert(layer, draw_flame, f, f->y, 0);
}

task_object* flame_new(int32_t n) {
    task_object* task = task_create(wstag780_flame_task, WSTAG780_FLAME_BYTES, 0);
    task->kind = n;
    return task;
}

const int32_t piece_lists[WSTAG780_PIECE_CHANNELS] = {WSTAG780_LIST_PIECE_TYPE_1, WSTAG780_LIST_PIECE_TYPE_2};

void animator_start(wstag780_piece_animator* a) {
    int32_t found = 0;
    for (int32_t c = 0; c < WSTAG780_PIECE_CHANNELS; c++) {
        wstag_channel_bind(&a->channels[c], c + 1, wstag_list_of(piece_lists[c]));
        if (a->channels[c].piece) found++;
    }
    if (found < WSTAG780_PIECE_CHANNELS)
        wstag_log_missing_pieces(&a->task, "the flame pieces' animator", found, WSTAG780_PIECE_CHANNELS);
    a->task.next_state(&a->task);
}

// A piece the map lacks, or whose list the data lacks, is left alone.
void animator_run(wstag780_piece_animator* a) {
    for (int32_t c = 0; c < WSTAG780_PIECE_CHANNELS; c++) {
        wstag_channel& ch = a->channels[c];
        const frame_list_entry* list = wstag_list_of(piece_lists[c]);
        if (!ch.piece || !list) continue;
        ch.piece->visible = 1;
        const int32_t frame = frame_list_step(&ch.state, list);
        ch.piece->palette_row = 0;
        ch.piece->frame = (uint8_t)frame;
    }
}

} // namespace

void wstag780_flame_task(task_object* task, void*) {
    auto* f = (wstag780_flame*)task;
    switch (task->state) {
    case TASK_STATE_START: flame_start(f); break;
    case 1: flame_run(f); break;
    default: break;
    }
}

void wstag780_piece_animator_task(task_object* task, void*) {
    auto* a = (wstag780_piece_animator*)task;
    switch (task->state) {
    case TASK_STATE_START: animator_start(a); break;
    case 1: animator_run(a); break;
    default: break;
    }
}

void wstag780_flame_container_task(task_object* task, void*) {
    if (task->state != TASK_STATE_START) return;
    for (int32_t n = 0; n < WSTAG780_FLAMES; n++) field_place(task, n) = flame_new(n);
    field_place(task, ANIMATOR_PLACE) = task_create(wstag780_piece_animator_task, WSTAG780_PIECE_ANIMATOR_BYTES, 0);
    task->next_state(task);
}

task_object* wstag780_flame_container_new() {
    return task_create(wstag780_flame_container_task, WSTAG780_FLAME_CONTAINER_BYTES,
                       CONTAINER_PLACES * (int32_t)TASK_PLACE_SIZE);
}
