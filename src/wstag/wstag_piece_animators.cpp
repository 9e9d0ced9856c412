// The map-piece animators of the stage scripts: they write the frames of their lists into the
// pieces' image bytes, which the field's pieces task draws.
#include "src/wstag/wstag_piece_animators.h"

#include "runtime/core/log.h"
#include "src/fieldstg/field.h"
#include "src/wstag/wstag.h"

// Animates map pieces by stepping through frame lists and writing the result into the matching
// records of the current map's table. Both tasks here work in two states: the first run only
// resets the steppers and moves on, and later runs step and write. The remaining functions find a
// piece, bind it to a stepper, or log pieces that were not found.
const frame_list_entry wstag730_list[] = {{53, 8}, {54, 8}, {55, 8}, {56, 4}, {57, 40}, {58, 8}, {FRAME_LIST_END, 0}};

map_piece* wstag_last_piece(int32_t type) {
    map_piece* last = nullptr;
    wstag_pieces_of_type(type, [&](map_piece* p) { last = p; });
    return last;
}

void wstag_log_missing_pieces(const task_object* task, const char* what, int32_t found, int32_t wanted) {
    port_log("wstag: %s (class %d) found %d of its %d map piece(s): the missing ones are left out", what,
             (int)task->cls, (int)found, (int)wanted);
}

void wstag_channel_bind(wstag_channel* channel, int32_t type, const frame_list_entry* list) {
    channel->piece = wstag_last_piece(type);
    // Cleared before the reset, so a channel bound without a list starts from a zeroed state and
    // not from its previous one.
    channel->state = {};
    if (list) frame_list_reset(&channel->state, list);
}

void wstag310_tile_task(task_object* task, void*) {
    auto* t = (wstag310_tile*)task;
    switch (task->state) {
    case TASK_STATE_START:
        for (int32_t n = 0; n < WSTAG_TILE_TYPES; n++)
            if (const frame_list_entry* list = wstag_list_of(WSTAG_LIST_TILES + n))
                frame_list_reset(&t->steppers[n], list);
        task->next_state(task);
        break;
    case 1: {
        const frame_list_entry* lists[WSTAG_TILE_TYPES];
        // Index n stands for piece type n + 1, so list 0 drives type 1 and list 3 drives type 4.
        for (int32_t n = 0; n < WSTAG_TILE_TYPES; n++) lists[n] = wstag_list_of(WSTAG_LIST_TILES + n);
        // A stepper moves on once for each piece of its type; a type without its list is left alone.
        for (int32_t n = 0; n < WSTAG_TILE_TYPES; n++)
            if (lists[n])
                wstag_pieces_of_type(n + 1, [&](map_piece* p) {
                    p->frame = (uint8_t)frame_list_step(&t->steppers[n], lists[n]);
                });
        break;
    }
    default: break;
    }
}

task_object* wstag310_tile_new() { return task_create(wstag310_tile_task, WSTAG_TILE_TASK_BYTES, 0); }

void wstag730_piece_animator(task_object* task, void*) {
    auto* a = (wstag730_animator*)task;
    switch (task->state) {
    case TASK_STATE_START:
        frame_list_reset(&a->stepper, wstag730_list);
        task->next_state(task);
        break;
    case 1: {
        // Stepped once before the walk, so every piece of the type shows the same frame however
        // many there are.
        auto frame = (uint8_t)frame_list_step(&a->stepper, wstag730_list);
        wstag_pieces_of_type(WSTAG_ALL_OF_TYPE_PIECE, [&](map_piece* p) { p->frame = frame; });
        break;
    }
    default: break;
    }
}

task_object* wstag730_piece_animator_new() { return task_create(wstag730_piece_animator, WSTAG_ALL_OF_TYPE_BYTES, 0); }
