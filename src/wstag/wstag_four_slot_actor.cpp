// The four-slot scene actor of map 0x255: slots 0 and 1 play their openings and then loop, slots
// 2 and 3 wait hidden, play once and end hidden; slot 3 writes images and plays its sound once
// when it first shows image 52.
#include "src/wstag/wstag_four_slot_actor.h"

#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/main/sound.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_piece_animators.h"

namespace {

// These are column numbers in wstag620_modes and must match the order of each slot's rows there;
// mode 0 is hidden.
enum : int32_t { RUNNING = 1, OPENING_MODE = 2, LOOP_MODE = 3, ONCE_MODE = 1 };

const frame_list_entry slot0_opening[] = {
    {0, 6}, {0, 6}, {0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}, {7, 6},
    {6, 6}, {5, 6}, {4, 6}, {3, 6}, {2, 6}, {1, 6}, {0, 6}, {0, 6}, {FRAME_LIST_END, 999},
};
const frame_list_entry slot0_loop[] = {
    {0, 6}, {1, 6}, {2, 6}, {1, 6}, {0, 6}, {1, 6}, {2, 6}, {1, 6}, {FRAME_LIST_END, 0}};
const frame_list_entry slot1_opening[] = {
    {2, 12}, {3, 12}, {4, 12}, {5, 12}, {6, 12}, {7, 12}, {8, 12}, {9, 12}, {10, 12}, {FRAME_LIST_END, 999},
};
const frame_list_entry slot1_loop[] = {{9, 12}, {10, 12}, {9, 12}, {8, 12}, {FRAME_LIST_END, 0}};
const frame_list_entry slot2_once[] = {
    {WSTAG620_HIDDEN_FRAME, 90}, {0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {3, 6}, {4, 6}, {3, 6},
    {4, 6}, {3, 6}, {2, 6}, {1, 6}, {2, 6}, {1, 6}, {2, 6}, {1, 6}, {FRAME_LIST_END, 999},
};
// The hidden entry's 108 equals the total of either opening, 18 entries of 6 or 9 of 12, so slot 3
// appears about when slots 0 and 1 go over to their loops.
const frame_list_entry slot3_once[] = {
    {WSTAG620_HIDDEN_FRAME, 108}, {50, 6}, {51, 6}, {52, 6}, {53, 6}, {54, 6},
    {56, 6}, {57, 6}, {58, 6}, {59, 6}, {FRAME_LIST_END, 999},
};

// Slot 3 in mode 1 is row 3 * 4 + 1 = 13, slot3_once.
const wstag620_mode_row& row_of(int32_t slot, int32_t mode) { return wstag620_modes[slot * WSTAG620_MODES + mode]; }

void hide(wstag620_slot& s) {
    if (s.piece) s.piece->visible = 0;
}

// Must follow every change of mode, since the state counts through the list of the mode it was
// reset for.
void reset(wstag620_slot& s, int32_t slot) {
    s.state = {};
    if (const frame_list_entry* list = row_of(slot, s.mode).list) frame_list_reset(&s.state, list);
}

void slot_frame(wstag620_slot& s, int32_t slot) {
    // Mode 0 has no list, so it must return before the list is stepped.
    if (s.mode == 0) {
        hide(s);
        return;
    }
    const wstag620_mode_row& row = row_of(slot, s.mode);
    int32_t image = row.once ? frame_list_step_once(&s.state, row.list) : frame_list_step(&s.state, row.list);
    // Only a list played once can report its end here. The row's then column gives the next mode:
    // 3 after an opening, 0 after slots 2 and 3 have played.
    if (row.once && image == FRAME_LIST_END) {
        s.mode = row.then;
        if (s.mode == 0)
            hide(s);
        else
            reset(s, slot); // the piece keeps its image for this frame
        return;
    }
    // Tested before the piece is made visible, because this value is a marker and must not be
    // written as an image.
    if (image == WSTAG620_HIDDEN_FRAME) {
        hide(s);
        return;
    }
    // A slot without a piece still steps its list and changes mode, but shows nothing and plays no
    // sound.
    if (!s.piece) return;
    s.piece->visible = 1;
    // Slots 0 to 2 animate by palette row and leave the piece's frame alone; for slot 3 the list
    // value is the frame itself.
    if (!s.writes_image) {
        s.piece->palette_row = (uint8_t)image;
        return;
    }
    s.piece->frame = (uint8_t)image;
    // Image 52 has a duration of 6 and can come up on several calls in a row; disarming after the
    // first keeps the sound to one play.
    if (image == WSTAG620_SOUND_IMAGE && s.sound_armed) {
        sound_module.sound_play(WSTAG620_SOUND);
        s.sound_armed = 0;
    }
}

void start(wstag620_actor* a) {
    int32_t bound = 0;
    // Pieces fill the slots in the order they are visited. The count goes on past the last slot,
    // but the test keeps a further piece from being written beyond the array.
    wstag_pieces_of_types(1, WSTAG620_SLOTS, [&](map_piece* p) {
        if (bound < WSTAG620_SLOTS) a->slots[bound].piece = p;
        bound++;
    });
    if (bound < WSTAG620_SLOTS) wstag_log_missing_pieces(&a->task, "the four-slot actor", bound, WSTAG620_SLOTS);
    const int16_t modes[WSTAG620_SLOTS] = {OPENING_MODE, OPENING_MODE, ONCE_MODE, ONCE_MODE};
    for (int32_t n = 0; n < WSTAG620_SLOTS; n++) {
        a->slots[n].mode = modes[n];
        reset(a->slots[n], n);
    }
    a->slots[3].sound_armed = 1;
    a->slots[3].writes_image = 1;
}

} // namespace

// Four rows per slot, for modes 0 to 3, each giving the list, whether it plays once, and the mode
// that follows. A looping row never reads its last value.
GAME_DATA(wstag620) wstag620_mode_row wstag620_modes[WSTAG620_SLOTS * WSTAG620_MODES] = {
    {}, {}, {slot0_opening, 1, LOOP_MODE}, {slot0_loop, 0, 0},
    {}, {}, {slot1_opening, 1, LOOP_MODE}, {slot1_loop, 0, 0},
    {}, {slot2_once, 1, 0}, {}, {},
    {}, {slot3_once, 1, 0}, {}, {},
};

void wstag620_scene_actor(task_object* task, void*) {
    auto* a = (wstag620_actor*)task;
    switch (task->state) {
    case TASK_STATE_START:
        // This call only binds the pieces and sets the modes; the slots take their first step on a
        // later call.
        task->next_state(task);
        start(a);
        break;
    case RUNNING:
        for (int32_t n = 0; n < WSTAG620_SLOTS; n++) slot_frame(a->slots[n], n);
        break;
    default: break;
    }
}

task_object* wstag620_spawn_actor(int32_t id) {
    task_object* a = task_create_registered(wstag620_scene_actor, WSTAG620_ACTOR_BYTES, 0, id);
    wstag_keep_until_left(a);
    return a;
}
