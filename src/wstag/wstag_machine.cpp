// The machine of map 0x246: the one-piece actor plays its palette animation on command 858; the
// machine opens, closes or runs on command and reveals its five pieces, one per command, each
// placed at its row's position and held on its last image.
#include "src/wstag/wstag_machine.h"

#include "runtime/core/log.h"
#include "src/main/sound.h"
#include "src/wstag/wstag_list_forms.h"

namespace {

// Drives map pieces through small state machines that step frame lists; a missing piece is logged
// once and then skipped by null tests while the states go on. Command functions play sounds and
// set a state, sub-state, step or pending number, and the actors act on it when they next run. The
// machine creates its five pieces in its start state and keeps them in its field places; a reveal
// passes through `pending` to the matching place, whose task then animates itself.
enum : int32_t {
    SHOWN = 1, // state 1 of every actor here
    PLAYING = 2,
    PIECE1_TYPE = 1,
    MACHINE_TYPE = 2,
    PIECE1_IMAGE = 24,
    PIECE1_STILL_ROW = 9,
    OPENED_IMAGE = 8,
    CLOSED_IMAGE = 9,
    // The machine's sub-states.
    HIDDEN = 0,
    OPENING = 1,
    OPEN = 2,
    CLOSING = 3,
    CLOSED = 4,
    RUNNING = 5,
};

// The record is left alone rather than written through a piece the map lacks.
void bind(task_object* task, wstag_channel* channel, int32_t type, const frame_list_entry* list) {
    wstag_channel_bind(channel, type, list);
    if (!channel->piece) port_log("wstag: object %d: the map has no piece of type %d", (int)task->cls, (int)type);
}

void show(map_piece* p, int32_t image) {
    if (!p) return;
    p->visible = 1;
    p->frame = (uint8_t)image;
}

void hide(map_piece* p) {
    if (p) p->visible = 0;
}

// One frame of a one-shot animation of the machine: reset at step 0, then shown; at its end
// the last image stays and the machine moves on to `then`.
void play_once(wstag545_machine* m, const frame_list_entry* list, int32_t last_image, int32_t then) {
    task_object* task = &m->task;
    if (task->step == 0) {
        frame_list_reset(&m->channel.state, list);
        task->set_step(task, 1);
    }
    int32_t image = frame_list_step_once(&m->channel.state, list);
    // The end marker is not an image, so it is caught before show() would cut it to a byte. The
    // opening holds 8 and the closing 9, the images their lists finish with, so the picture does
    // not jump.
    if (image == FRAME_LIST_END) {
        show(m->channel.piece, last_image);
        task->set_substate(task, then);
    } else {
        show(m->channel.piece, image);
    }
}

void machine_frame(wstag545_machine* m) {
    task_object* task = &m->task;
    switch (task->substate) {
    case HIDDEN: hide(m->channel.piece); break;
    case OPENING: play_once(m, wstag545_opening_list, OPENED_IMAGE, OPEN); break;
    case CLOSING: play_once(m, wstag545_closing_list, CLOSED_IMAGE, CLOSED); break;
    // Nothing here leaves this sub-state: the run goes on until a command picks another. Step 0
    // limits the reset and the sound to the first frame.
    case RUNNING:
        if (task->step == 0) {
            frame_list_reset(&m->channel.state, wstag545_running_list);
            task->set_step(task, 1);
            sound_module.sound_play(WSTAG545_RUN_SOUND);
        }
        show(m->channel.piece, frame_list_step(&m->channel.state, wstag545_running_list));
        break;
    default: break; // open or closed: the last image stays
    }
    // Done in every sub-state, so a reveal works whether the machine is hidden, open or running.
    // Only one number is held: of two reveals before this point the later wins. Clearing it stops
    // the piece being set to PLAYING again each frame.
    if (m->pending) {
        task_object* piece = field_place(task, m->pending - 1);
        if (piece) piece->set_state(piece, PLAYING);
        m->pending = 0;
    }
}

} // namespace

// The row number is also the place number, so the order ties rows to commands: 864 reveals type 3
// at (648, 471), 868 type 7 at (564, 369).
const wstag_placed_record wstag545_revealed_table[WSTAG545_MACHINE_PLACES] = {
    {648, 471, 3}, {815, 368, 4}, {592, 287, 5}, {775, 457, 6}, {564, 369, 7},
};
// The first numbers are palette rows, not images: from 9 down to 0 and back up to 8, with
// durations adding up to 154. The actor then returns to its still row 9.
const frame_list_entry wstag545_piece1_list[] = {
    {9, 25}, {8, 4}, {7, 4}, {6, 4}, {5, 4}, {4, 4}, {3, 6}, {2, 7}, {1, 8}, {0, 8}, {1, 10}, {2, 10},
    {3, 10}, {4, 10}, {5, 10}, {6, 10}, {7, 10}, {8, 10}, {FRAME_LIST_END, 999},
};
const frame_list_entry wstag545_opening_list[] = {
    {0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 4}, {FRAME_LIST_END, 999},
};
const frame_list_entry wstag545_closing_list[] = {{10, 4}, {9, 10}, {FRAME_LIST_END, 999}};
const frame_list_entry wstag545_running_list[] = {{10, 4}, {9, 4}, {FRAME_LIST_END, 0}};
const frame_list_entry wstag545_revealed_list[] = {
    {11, 4}, {12, 4}, {13, 7}, {14, 9}, {15, 10}, {16, 8}, {17, 4}, {18, 4},
    {19, 4}, {20, 4}, {21, 4}, {22, 4}, {23, 100}, {FRAME_LIST_END, 0},
};

void wstag545_piece1_actor(task_object* task, void*) {
    auto* a = (wstag545_piece1*)task;
    // Still unbound during the start state, which therefore does not use it; later calls read the
    // piece that bind() stored.
    map_piece* p = a->channel.piece;
    switch (task->state) {
    case TASK_STATE_START:
        task->next_state(task);
        bind(task, &a->channel, PIECE1_TYPE, wstag545_piece1_list);
        break;
    case SHOWN:
        show(p, PIECE1_IMAGE);
        if (p) p->palette_row = PIECE1_STILL_ROW;
        break;
    case PLAYING: {
        if (task->substate == 0) {
            frame_list_reset(&a->channel.state, wstag545_piece1_list);
            task->set_substate(task, 1);
            sound_module.sound_play(WSTAG545_PLAY_SOUND);
        }
        int32_t row = frame_list_step_once(&a->channel.state, wstag545_piece1_list);
        show(p, PIECE1_IMAGE);
        // The marker is swapped for row 9 in the same call, so it is not written as a palette row.
        if (row == FRAME_LIST_END) {
            task->set_state(task, SHOWN);
            row = PIECE1_STILL_ROW;
        }
        if (p) p->palette_row = (uint8_t)row;
        break;
    }
    default: break;
    }
}

task_object* wstag545_piece1_new() {
    return task_create_registered(wstag545_piece1_actor, WSTAG545_PIECE1_BYTES, 0, WSTAG545_PIECE1_CLASS);
}

void wstag545_piece1_command(task_object* task, int32_t a, int32_t) {
    if (task && a == WSTAG545_PLAY) task->set_state(task, PLAYING);
}

void wstag545_machine_actor(task_object* task, void*) {
    auto* m = (wstag545_machine*)task;
    switch (task->state) {
    case TASK_STATE_START:
        bind(task, &m->channel, MACHINE_TYPE, wstag545_opening_list);
        for (int32_t n = 0; n < WSTAG545_MACHINE_PLACES; n++) {
            auto* r = (wstag545_revealed*)task_create(wstag545_revealed_piece, WSTAG545_REVEALED_BYTES, 0);
            // The piece's own start state reads x, y and type to find and move its map piece, so
            // they must be filled in before it runs.
            r->x = wstag545_revealed_table[n].x;
            r->y = wstag545_revealed_table[n].y;
            r->type = wstag545_revealed_table[n].kind;
            field_place(task, n) = &r->task;
        }
        m->pending = 0;
        task->next_state(task);
        break;
    case SHOWN: machine_frame(m); break;
    default: break;
    }
}

task_object* wstag545_spawn_machine(int32_t id) {
    task_object* m = task_create_registered(wstag545_machine_actor, WSTAG545_MACHINE_BYTES,
                                            WSTAG545_MACHINE_PLACES * (int32_t)TASK_PLACE_SIZE, id);
    wstag_keep_until_left(m);
    return m;
}

void wstag545_machine_command(task_object* task, int32_t a, int32_t) {
    if (!task) return;
    auto* m = (wstag545_machine*)task;
    sound_module.sound_play(WSTAG545_COMMAND_SOUND);
    switch (a) {
    case WSTAG545_OPEN: task->set_substate(task, OPENING); break;
    case WSTAG545_CLOSE: task->set_substate(task, CLOSING); break;
    case WSTAG545_RUN: task->set_substate(task, RUNNING); break;
    default:
        // Stored one up because 0 means none: 866 gives 3, which machine_frame turns into place 2,
        // the piece of type 5. Codes outside 864 to 868 leave `pending` alone.
        if (a >= WSTAG545_REVEAL_FIRST && a < WSTAG545_REVEAL_FIRST + WSTAG545_MACHINE_PLACES)
            m->pending = a - WSTAG545_REVEAL_FIRST + 1;
        break;
    }
    // Placed after the switch, so reveals and unlisted codes reach it too; during a run this also
    // plays the run sound again.
    task->set_step(task, 0);
}

void wstag545_revealed_piece(task_object* task, void*) {
    auto* r = (wstag545_revealed*)task;
    switch (task->state) {
    case TASK_STATE_START:
        task->next_state(task);
        frame_list_reset(&r->channel.state, wstag545_revealed_list);
        // Each piece of the type is moved, but the channel keeps just the last one visited, and
        // that one is hidden and animated afterwards.
        wstag_pieces_of_type(r->type, [&](map_piece* p) {
            p->x = (int16_t)r->x;
            p->y = (int16_t)r->y;
            r->channel.piece = p;
        });
        if (!r->channel.piece) port_log("wstag: a revealed piece's map has no piece of type %d", (int)r->type);
        break;
    case SHOWN: hide(r->channel.piece); break;
    case PLAYING:
        if (task->substate == 0) {
            frame_list_reset(&r->channel.state, wstag545_revealed_list);
            task->set_substate(task, 1);
        }
        // No branch leaves PLAYING, so a revealed piece stays visible.
        show(r->channel.piece, frame_list_step_hold(&r->channel.state, wstag545_revealed_list));
        break;
    default: break;
    }
}
