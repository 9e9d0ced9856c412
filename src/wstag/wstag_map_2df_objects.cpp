// The script objects of map 0x2DF.
#include "src/wstag/wstag_map_2df_objects.h"

#include "src/main/sound.h"
#include "src/wstag/wstag_list_forms.h"
#include "src/wstag/wstag_sprite_task.h"

namespace {

// Plays a one-shot animation on a map piece and passes a play command to a sprite task. The
// burst's creator sounds it at once; its task looks up the piece and rewinds the list in one
// state, then steps the list in the next until it ends.
enum : int32_t { BURST_PIECE_TYPE = 1 };
enum : uint32_t { BURST_SOUND = 0x4001D };

} // namespace

// Its durations count their low byte; the end entry's 999 is only a marker.
const frame_list_entry wstag820_burst_list[] = {{61, 6}, {62, 6}, {63, 6}, {64, 6}, {65, 4}, {66, 4}, {67, 4},
                                                {65, 4}, {66, 4}, {67, 4}, {64, 6}, {63, 6}, {62, 6}, {61, 6},
                                                {FRAME_LIST_END, 999}};

void wstag820_piece_burst_task(task_object* task, void*) {
    auto* b = (wstag820_piece_burst*)task;
    switch (task->state) {
    case TASK_STATE_START:
        task->next_state(task);
        b->channel.piece = wstag_last_piece(BURST_PIECE_TYPE);
        frame_list_reset_bytes(&b->channel.state, wstag820_burst_list);
        break;
    case 1: {
        map_piece* piece = b->channel.piece;
        if (piece) piece->visible = 1;
        // The list is stepped even without a piece, so the task still reaches its end. The entries
        // last 72 counts in all: 24 rising, two passes of 12 over images 65 to 67, and 24 falling.
        int32_t f = frame_list_step_bytes(&b->channel.state, wstag820_burst_list, false);
        if (f == FRAME_LIST_END) {
            if (piece) piece->visible = 0;
            task->set_state(task, TASK_STATE_END);
        } else if (piece) {
            piece->frame = (uint8_t)f;
        }
        break;
    }
    default: break;
    }
}

task_object* wstag820_burst_new(int32_t id) {
    task_object* task = task_create_registered(wstag820_piece_burst_task, WSTAG820_BURST_BYTES, 0, id);
    sound_module.sound_play(BURST_SOUND);
    return task;
}

void wstag820_sprite_command(task_object* task, int32_t a, int32_t) {
    if (task && a == WSTAG820_SPRITE_CODE) task->set_state(task, WSTAG_SPRITE_PLAYING);
}
