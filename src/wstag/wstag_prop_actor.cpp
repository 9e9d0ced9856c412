// The prop actors: in state 0 each slot takes the last map piece of its type, then each frame
// the mode says what the six pieces show. Each swing slot opens and closes through its own
// list; the console stepped both through slot 1's closing list and left slot 0's images unseen.
#include "src/wstag/wstag_prop_actor.h"

#include "runtime/core/log.h"
#include "src/wstag/wstag.h"

namespace {

enum : int32_t {
    OPENING = 0, // list offsets within an object's lists
    CLOSING = 2,
    STEADY = 4,
    SWING_SLOTS = 2,
    STEPPED_SLOTS = 4,
    STEADY_SLOTS = 4, // slots 2 to 5
};

struct prop_kind {
    int32_t first_type; // of slot 0; the others follow
    uint8_t steady_images[STEADY_SLOTS]; // of slots 2 to 5
    int32_t lists;
};

const prop_kind kinds[] = {
    {5, {40, 2, 3, 4}, WSTAG_LIST_PROP_831},
    {11, {41, 17, 18, 19}, WSTAG_LIST_PROP_832},
};

const prop_kind& kind_of(const task_object* task) { return kinds[task->cls == WSTAG_PROP_B ? 1 : 0]; }

const frame_list_entry* list(const prop_kind& k, int32_t n) { return wstag_list_of(k.lists + n); }

void show(wstag_channel& slot, int32_t visible) {
    if (slot.piece) slot.piece->visible = (uint8_t)visible;
}

void bind(wstag310_prop* p) {
    const prop_kind& k = kind_of(&p->task);
    for (int32_t n = 0; n < WSTAG_PROP_SLOTS; n++) {
        wstag_channel& slot = p->slots[n];
        slot = {};
        if (n < SWING_SLOTS)
            wstag_channel_bind(&slot, k.first_type + n, list(k, OPENING + n));
        else if (n < STEPPED_SLOTS)
            wstag_channel_bind(&slot, k.first_type + n, list(k, STEADY + n - SWING_SLOTS));
        else
            slot.piece = wstag_last_piece(k.first_type + n);
        // The slot is left alone rather than written through a missing piece.
        if (!slot.piece)
            port_log("wstag: object %d: the map has no piece of type %d: slot %d is skipped", (int)p->task.cls,
                     (int)(k.first_type + n), (int)n);
    }
}

// One frame of a swing slot on its one-shot list; true once the list has ended (at once when the
// overlay's data lacks it).
bool swing(wstag_channel& slot, const frame_list_entry* list) {
    int32_t frame = list ? frame_list_step_once(&slot.state, list) : FRAME_LIST_END;
    if (frame == FRAME_LIST_END) {
        if (slot.piece) slot.piece->frame = 0;
        show(slot, 0);
        return true;
    }
    show(slot, 1);
    if (slot.piece) slot.piece->frame = (uint8_t)frame;
    return false;
}

void run(wstag310_prop* p) {
    const prop_kind& k = kind_of(&p->task);
    bool ended[SWING_SLOTS] = {false, false};
    switch (p->mode) {
    case WSTAG_PROP_OPENING:
    case WSTAG_PROP_CLOSING:
        for (int32_t n = 0; n < SWING_SLOTS; n++)
            ended[n] = swing(p->slots[n], list(k, (p->mode == WSTAG_PROP_OPENING ? OPENING : CLOSING) + n));
        for (int32_t n = SWING_SLOTS; n < WSTAG_PROP_SLOTS; n++) show(p->slots[n], 0);
        break;
    case WSTAG_PROP_STEADY:
        for (int32_t n = 0; n < SWING_SLOTS; n++) show(p->slots[n], 0);
        for (int32_t n = SWING_SLOTS; n < WSTAG_PROP_SLOTS; n++) {
            wstag_channel& slot = p->slots[n];
            const frame_list_entry* rows = n < STEPPED_SLOTS ? list(k, STEADY + n - SWING_SLOTS) : nullptr;
            int32_t row = rows ? frame_list_step(&slot.state, rows) : 0;
            if (!slot.piece) continue;
            slot.piece->visible = 1;
            slot.piece->frame = k.steady_images[n - SWING_SLOTS];
            slot.piece->palette_row = (uint8_t)row;
        }
        break;
    default:
        for (wstag_channel& slot : p->slots) show(slot, 0);
        break;
    }
    if (ended[0] && ended[1]) {
        if (p->mode == WSTAG_PROP_OPENING) p->mode = WSTAG_PROP_STEADY;
        if (p->mode == WSTAG_PROP_CLOSING) p->mode = WSTAG_PROP_OFF;
    }
}

} // namespace

void wstag310_prop_actor(task_object* task, void*) {
    auto* p = (wstag310_prop*)task;
    switch (task->state) {
    case TASK_STATE_START:
        bind(p);
        p->mode = WSTAG_PROP_STEADY;
        task->next_state(task);
        break;
    case 1: run(p); break;
    default: break;
    }
}

task_object* wstag310_prop_new(int32_t id) {
    auto* p = (wstag310_prop*)task_create_registered(wstag310_prop_actor, WSTAG_PROP_BYTES, 0, id);
    p->mode = WSTAG_PROP_STEADY;
    return &p->task;
}

void wstag310_prop_command(task_object* task, int32_t a, int32_t) {
    if (!task || a != WSTAG_PROP_CLOSE) return;
    auto* p = (wstag310_prop*)task;
    const prop_kind& k = kind_of(task);
    p->mode = WSTAG_PROP_CLOSING;
    for (int32_t n = 0; n < SWING_SLOTS; n++)
        if (const frame_list_entry* closing = list(k, CLOSING + n)) frame_list_reset(&p->slots[n].state, closing);
}
