// The lights, the slide, the lever and the two-piece animation: each writes its pieces' visible,
// image and palette-row bytes, which the field's pieces task draws.
#include "src/wstag/wstag_piece_objects.h"

#include <initializer_list>
#include <string>

#include "runtime/core/log.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_map_tasks.h"
#include "src/main/sound.h"
#include "src/wstag/wstag.h"

namespace {

enum : int32_t {
    // The state that follows TASK_STATE_START once the pieces are bound.
    RUNNING = 1,   // the state the objects run in
    STARTED = 1,   // the sub-state a command starts
    LIT = 2,       // the light's state once lit
    LIGHTING = 0,  // the light's sub-states while it lights up
    STEADY = 1,
    // Indexes into the light's pieces, which run against the type numbers: index 0 holds type 4
    // and index 3 holds type 1. light_start fills the array in that order.
    TYPE_4 = 0,    // the light's pieces
    TYPE_3 = 1,
    TYPE_2 = 2,
    TYPE_1 = 3,
    LEVER_TYPE = 1,
    LEVER_FIRST_FRAME = 5,
    LEVER_FRAMES_EACH = 4,
    SLIDE_FIRST_TYPE = 2,
    SLIDE_STEP_DOWN = 8,  // counter values of the first move
    SLIDE_STEP_DEEP = 16, // and of the second
    PAIR_FIRST_TYPE = 3,  // the two-piece animation's pieces: types 3 and 4
};

// The bit of a piece type that the map lacks.
uint32_t absent(int32_t type, const map_piece* p) { return p ? 0 : 1u << type; }

// A piece the map lacks leaves its part of the animation out rather than being written through
// null: the task says so once, when it binds its pieces.
void log_absent(const char* task, uint32_t types) {
    // Bit n stands for type n: with types 5 and 8 missing the mask is 0x120 and the list becomes "
    // 5 8". Each number brings its own leading space, which is why the message has none before the
    // list.
    if (!types) return;
    std::string list;
    for (int32_t type = 0; type < 32; type++)
        if (types >> type & 1) list += " " + std::to_string(type);
    port_log("wstag: the %s's map has no piece of type%s: its part is left out", task, list.c_str());
}

// Leaves the image byte alone, so the piece keeps the image it had. The row must be a real one:
// callers sort out FRAME_LIST_END first.
void show(map_piece* p, int32_t row) {
    if (!p) return;
    p->visible = 1;
    p->palette_row = (uint8_t)row;
}

void hide(map_piece* p) {
    if (p) p->visible = 0;
}

// Channel 1 drives the type-1 piece in both states. The flag start_lit picks the path, and only
// the pieces that path draws are reported as missing: types 2 and 1 when lit, types 4, 3 and 1
// otherwise.
void light_start(wstag785_light* l) {
    for (int32_t n = 0; n < WSTAG_LIGHT_TYPES; n++) l->pieces[n] = wstag_last_piece(WSTAG_LIGHT_TYPES - n);
    frame_list_reset(&l->channels[1], wstag785_light_rows_1);
    if (l->start_lit) {
        log_absent("lit light", absent(2, l->pieces[TYPE_2]) | absent(1, l->pieces[TYPE_1]));
        l->task.set_state(&l->task, LIT);
        return;
    }
    log_absent("light", absent(4, l->pieces[TYPE_4]) | absent(3, l->pieces[TYPE_3]) | absent(1, l->pieces[TYPE_1]));
    frame_list_reset(&l->channels[0], wstag785_light_rows_4);
    l->task.next_state(&l->task);
}

// Channel 0 plays two lists in turn: first the type-4 rows once, 8 rows of 4 units or 32 in all,
// then the type-3 rows in a loop. Channel 1 loops the type-1 rows throughout.
void light_up(wstag785_light* l) {
    task_object* task = &l->task;
    if (task->substate == LIGHTING) {
        int32_t row = frame_list_step_once(&l->channels[0], wstag785_light_rows_4);
        // The end mark is not a row and must be caught before show(). Channel 0 is reset because
        // its position belongs to the list just finished. Type 3 first appears in the next frame,
        // as this one has already taken the type-4 branch.
        if (row == FRAME_LIST_END) {
            task->set_substate(task, STEADY);
            hide(l->pieces[TYPE_4]);
            frame_list_reset(&l->channels[0], wstag785_light_rows_3);
        } else {
            show(l->pieces[TYPE_4], row);
        }
    } else {
        show(l->pieces[TYPE_3], frame_list_step(&l->channels[0], wstag785_light_rows_3));
    }
    show(l->pieces[TYPE_1], frame_list_step(&l->channels[1], wstag785_light_rows_1));
}

void light_lit(wstag785_light* l) {
    task_object* task = &l->task;
    // light_start does not set channel 0 on the lit path, so it is set here on the first pass.
    // Both channels restart together on the same list, which keeps types 2 and 1 on the same row.
    if (task->substate == 0) {
        frame_list_reset(&l->channels[0], wstag785_light_rows_1);
        frame_list_reset(&l->channels[1], wstag785_light_rows_1);
        task->next_substate(task);
    }
    show(l->pieces[TYPE_2], frame_list_step(&l->channels[0], wstag785_light_rows_1));
    show(l->pieces[TYPE_1], frame_list_step(&l->channels[1], wstag785_light_rows_1));
}

// The type must be one of those bound at the start, from 2 up: type 2 is entry 0 and type 9 is
// entry 7. There is no range check.
map_piece* slide_piece(wstag790_slide* s, int32_t type) { return s->pieces[type - SLIDE_FIRST_TYPE]; }

void slide_down(wstag790_slide* s, std::initializer_list<int32_t> types) {
    // Moves on odd counts only, one unit every second frame. Counts 0 to 7 move a piece at 1, 3, 5
    // and 7, which makes 4 units.
    if ((s->task.counter & 1) == 0) return;
    for (int32_t type : types)
        if (map_piece* p = slide_piece(s, type)) p->y++;
}

// A piece the map lacks (logged at bind time) has no animation to wait for.
bool row_done(const map_piece* p) { return !p || p->palette_row == WSTAG_PIECE_ROW_DONE; }

// One frame of the slide's sequence; steps 0 to 2 go on into the next step in the same frame.
void slide_run(wstag790_slide* s) {
    // Steps 3 and 4 do their setup when the counter is 0, so they rely on next_step starting it
    // afresh. The sequence ends when step 4 moves on: no case matches after that, and later calls
    // do nothing.
    task_object* task = &s->task;
    switch (task->step) {
    case 0:
        sound_module.sound_play(WSTAG_SLIDE_SOUND);
        task->next_step(task);
        [[fallthrough]];
    case 1:
        // Types 2 and 4 move only in this step, while 3 and 7 go on in the next. The fall into
        // step 2 cannot move those two twice in a frame, since a counter back at 0 is even.
        slide_down(s, {2, 3, 4, 7});
        task->count(task);
        if (task->counter < SLIDE_STEP_DOWN) break;
        task->next_step(task);
        [[fallthrough]];
    case 2:
        slide_down(s, {3, 7});
        task->count(task);
        if (task->counter < SLIDE_STEP_DEEP) break;
        task->next_step(task);
        [[fallthrough]];
    case 3:
        // Counting once here keeps the setup and its sound to a single frame while the step waits
        // for the type-5 piece.
        if (task->counter == 0) {
            if (map_piece* p = slide_piece(s, 5)) p->visible = 1;
            sound_module.sound_play(WSTAG_SLIDE_SHOW_SOUND);
            task->count(task);
        }
        // This task only reads the palette row; it waits for the row to reach its end value.
        // Without the piece the wait is over at once.
        if (row_done(slide_piece(s, 5))) task->next_step(task);
        break;
    case 4:
        if (task->counter == 0) {
            hide(slide_piece(s, 5));
            hide(slide_piece(s, 7));
            for (int32_t type : {6, 8})
                if (map_piece* p = slide_piece(s, type)) p->visible = 1;
            task->count(task);
        }
        if (row_done(slide_piece(s, 8))) {
            hide(slide_piece(s, 8));
            if (map_piece* p = slide_piece(s, 9)) p->visible = 1;
            task->next_step(task);
        }
        break;
    default: break;
    }
}

} // namespace

// Six rows of 8 units, 48 in all, the same length as the type-3 loop of twelve rows of 4.
const frame_list_entry wstag785_light_rows_1[] = {{0, 8}, {1, 8}, {2, 8}, {3, 8}, {4, 8}, {5, 8}, {FRAME_LIST_END, 0}};
const frame_list_entry wstag785_light_rows_3[] = {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4},  {5, 4},  {6, 4},
                                                  {7, 4}, {8, 4}, {9, 4}, {10, 4}, {11, 4}, {FRAME_LIST_END, 0}};
const frame_list_entry wstag785_light_rows_4[] = {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4},
                                                  {5, 4}, {6, 4}, {7, 4}, {FRAME_LIST_END, 999}};

void wstag785_light_task(task_object* task, void*) {
    auto* l = (wstag785_light*)task;
    switch (task->state) {
    case TASK_STATE_START: light_start(l); break;
    case RUNNING: light_up(l); break;
    case LIT: light_lit(l); break;
    default: break;
    }
}

task_object* wstag785_light_new(bool lit) {
    auto* l = (wstag785_light*)task_create_registered(wstag785_light_task, WSTAG_LIGHT_BYTES, 0, WSTAG_LIGHT_OBJECT);
    // Written after the task is created but read in its first state, so it must be set before the
    // task first runs.
    l->start_lit = lit ? 1 : 0;
    return &l->task;
}

// Fits the constructor signature of script objects; the id passed in is ignored, and the light
// starts unlit under WSTAG_LIGHT_OBJECT.
task_object* wstag785_light_object_new(int32_t) { return wstag785_light_new(false); }

void wstag790_slide_task(task_object* task, void*) {
    auto* s = (wstag790_slide*)task;
    switch (task->state) {
    case TASK_STATE_START: {
        uint32_t missing = 0;
        for (int32_t n = 0; n < WSTAG_SLIDE_TYPES; n++) {
            s->pieces[n] = (map_piece*)field_find_type(SLIDE_FIRST_TYPE + n);
            missing |= absent(SLIDE_FIRST_TYPE + n, s->pieces[n]);
        }
        log_absent("slide", missing);
        task->next_state(task);
        break;
    }
    case RUNNING:
        // The pieces are bound in the first state, but nothing moves until the command sets the
        // sub-state.
        if (task->substate == STARTED) slide_run(s);
        break;
    default: break;
    }
}

task_object* wstag790_slide_new(int32_t) {
    return task_create_registered(wstag790_slide_task, WSTAG_SLIDE_BYTES, 0, WSTAG_SLIDE_OBJECT);
}

// A null task or another command code is ignored.
void wstag790_slide_command(task_object* task, int32_t a, int32_t) {
    if (task && a == WSTAG_SLIDE_COMMAND) task->set_substate(task, STARTED);
}

void wstag790_lever_task(task_object* task, void*) {
    auto* l = (wstag790_lever*)task;
    if (task->state == TASK_STATE_START) {
        l->piece = (map_piece*)field_find_type(LEVER_TYPE);
        log_absent("lever", absent(LEVER_TYPE, l->piece));
        task->next_state(task);
        return;
    }
    // The step leaves 0 after the sound, which stops the lever from playing again on later frames.
    if (task->state != RUNNING || task->substate != STARTED || task->step != 0) return;
    // Four counts per image, from image 5: counts 0 to 3 give 5, counts 4 to 7 give 6. The image
    // comes from the count before it is raised, the end test below from the count after, so the
    // frame that plays the sound writes no image.
    l->frame = task->counter / LEVER_FRAMES_EACH + LEVER_FIRST_FRAME;
    task->count(task);
    if (task->counter <= WSTAG_LEVER_LAST_COUNT) {
        if (l->piece) l->piece->frame = (uint8_t)l->frame;
        return;
    }
    sound_module.sound_play(WSTAG_LEVER_SOUND);
    task->next_step(task);
}

task_object* wstag790_lever_new(int32_t id) { return task_create_registered(wstag790_lever_task, WSTAG_LEVER_BYTES, 0, id); }

void wstag790_lever_command(task_object* task, int32_t a, int32_t) {
    if (task && a == WSTAG_LEVER_COMMAND) task->set_substate(task, STARTED);
}

void wstag800_pair_task(task_object* task, void*) {
    auto* p = (wstag800_pair*)task;
    // Looked up on every call, as both states need them; either may be null.
    const frame_list_entry* lists[2] = {wstag_list_of(WSTAG800_LIST_PAIR_IMAGES), wstag_list_of(WSTAG800_LIST_PAIR_ROWS)};
    switch (task->state) {
    case TASK_STATE_START: {
        uint32_t missing = 0;
        for (int32_t n = 0; n < 2; n++) {
            wstag_channel_bind(&p->channels[n], PAIR_FIRST_TYPE + n, lists[n]);
            p->running[n] = 1;
            missing |= absent(PAIR_FIRST_TYPE + n, p->channels[n].piece);
        }
        log_absent("two-piece animation", missing);
        task->next_state(task);
        break;
    }
    case RUNNING: {
        for (int32_t n = 0; n < 2; n++) {
            wstag_channel& c = p->channels[n];
            if (!p->running[n]) continue;
            // A channel without a list counts as finished in the first running frame, so its piece
            // is hidden and the task can still end.
            int32_t value = lists[n] ? frame_list_step_once(&c.state, lists[n]) : FRAME_LIST_END;
            map_piece* piece = c.piece;
            // Tested before the null piece check: a channel without a piece must also reach its
            // end, or its running flag would stay set and the task would not finish.
            if (value == FRAME_LIST_END) {
                p->running[n] = 0;
                hide(piece);
                continue;
            }
            if (!piece) continue;
            piece->visible = 1;
            // The two lists mean different things. The first gives images, shown with palette row
            // 0; the second gives palette rows for one fixed image.
            piece->frame = (uint8_t)(n == 0 ? value : WSTAG800_PAIR_ROWS_IMAGE);
            piece->palette_row = (uint8_t)(n == 0 ? 0 : value);
        }
        // The lists may differ in length: a finished channel is skipped while the other plays on,
        // and the task ends in the frame the later one finishes.
        if (!p->running[0] && !p->running[1]) task->set_state(task, TASK_STATE_END);
        break;
    }
    default: break;
    }
}

task_object* wstag800_pair_new(int32_t id) { return task_create_registered(wstag800_pair_task, WSTAG_PAIR_BYTES, 0, id); }
