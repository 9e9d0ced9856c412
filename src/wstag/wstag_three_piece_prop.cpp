// The three-piece prop: waiting in sub-state 0; a run binds and places the pieces, plays the
// three lists once (300 hides a piece for its time) and hides the pieces again.
#include "src/wstag/wstag_three_piece_prop.h"

#include "src/main/sound.h"
#include "src/wstag/wstag.h"

namespace {

enum : int32_t {
    RUNNING = 1,
    WAITING = 0, // sub-states
    PLAYING = 1,
    PLACE = 0, // steps
    PLAY = 1,
    HIDE = 2,
};

// Slot 0 of the stage's lists is the sprite task's flame, so prop slots 0 to 2 read lists 1 to 3.
const frame_list_entry* list_of(int32_t slot) { return wstag_list_of(WSTAG750_LIST_PROP + slot); }

// Rewinds each list so the next run starts at its first entry. A slot without a list is skipped
// here and counts as ended in play.
void reset(wstag750_prop* p) {
    for (int32_t n = 0; n < WSTAG_THREE_PIECE_SLOTS; n++)
        if (const frame_list_entry* list = list_of(n)) frame_list_reset(&p->slots[n].state, list);
}

void hide(map_piece* piece) {
    if (!piece) return;
    piece->visible = 0;
    piece->frame = 0;
}

// Looks the pieces up anew on each run. At y 186 the first piece gets y 186 and depth 216, the
// other two y 139 and depth 169. A missing piece leaves a null slot, which hide and play accept.
void place(wstag750_prop* p) {
    for (int32_t n = 0; n < WSTAG_THREE_PIECE_SLOTS; n++) {
        map_piece* piece = wstag_last_piece(n + 1);
        p->slots[n].piece = piece;
        if (!piece) continue;
        const int32_t y = p->y + wstag750_prop_y_offsets[n];
        piece->x = (int16_t)p->x;
        piece->y = (int16_t)y;
        piece->depth = (int16_t)(y + wstag750_prop_depth_offsets[n]);
    }
    sound_module.sound_play(WSTAG750_PROP_SOUND);
}

// One frame of the three lists; true when all three have ended in it.
bool play(wstag750_prop* p) {
    // The count starts again each frame, so play relies on an ended list still returning
    // FRAME_LIST_END while longer ones run.
    int32_t finished = 0;
    for (int32_t n = 0; n < WSTAG_THREE_PIECE_SLOTS; n++) {
        wstag_channel& slot = p->slots[n];
        const frame_list_entry* list = list_of(n);
        int32_t frame = list ? frame_list_step_once(&slot.state, list) : FRAME_LIST_END;
        if (frame == FRAME_LIST_END) finished++;
        // The hidden frame must be caught before the cast below, since 300 does not fit in a
        // uint8_t and would become frame 44.
        if (frame == FRAME_LIST_END || frame == WSTAG_THREE_PIECE_HIDDEN) {
            hide(slot.piece);
        } else if (slot.piece) {
            slot.piece->visible = 1;
            slot.piece->frame = (uint8_t)frame;
        }
    }
    return finished == WSTAG_THREE_PIECE_SLOTS;
}

} // namespace

const int8_t wstag750_prop_y_offsets[WSTAG_THREE_PIECE_SLOTS] = {0, -47, -47};
const int8_t wstag750_prop_depth_offsets[WSTAG_THREE_PIECE_SLOTS] = {30, 30, 30};

void wstag750_prop_task(task_object* task, void*) {
    auto* p = (wstag750_prop*)task;
    switch (task->state) {
    case TASK_STATE_START:
        reset(p);
        task->next_state(task);
        break;
    case RUNNING:
        if (task->substate != PLAYING) break;
        // There is no break after placing, so the first frame of the lists shows in the same frame
        // and the pieces are not left with an old image.
        if (task->step == PLACE) {
            place(p);
            task->next_step(task);
        }
        if (task->step == PLAY) {
            if (play(p)) task->next_step(task);
            break;
        }
        // Reached in the frame after all three lists have ended. The lists are rewound before the
        // task goes back to waiting, ready for another command.
        for (wstag_channel& slot : p->slots) hide(slot.piece);
        reset(p);
        task->set_substate(task, WAITING);
        break;
    default: break;
    }
}

task_object* wstag750_prop_new() {
    return task_create_registered(wstag750_prop_task, WSTAG_THREE_PIECE_BYTES, 0, WSTAG750_PROP_OBJECT);
}

// The spot is stored before the sub-state changes, because place reads it on the task's next run.
void wstag750_prop_command(task_object* task, int32_t a, int32_t) {
    if (!task || a != WSTAG750_PROP_COMMAND) return;
    auto* p = (wstag750_prop*)task;
    p->x = WSTAG750_PROP_X;
    p->y = WSTAG750_PROP_Y;
    task->set_substate(task, PLAYING);
}
