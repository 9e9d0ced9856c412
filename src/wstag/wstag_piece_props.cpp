// The map-piece props of the stage scripts: what they write into the pieces' bytes (visible,
// frame, position, sort depth), which the field's pieces task draws.
#include "src/wstag/wstag_piece_props.h"

#include <iterator>

#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/main/heap.h"
#include "src/main/sound.h"
#include "src/wstag/wstag.h"

namespace {

// Each of these frames, types and counts is matched to the data below. RUNNER_FIRST_REMAINING
// equals the hold of the runner list's first entry, and PIXEL is what the player's y gains while a
// piece's y gains 1.
enum : int32_t {
    PIECE_A = 1,
    PIECE_B = 2,
    RUNNER_PIECE = 1,
    RUNNER_IDLE_FRAME = 5,
    RUNNER_DONE_FRAME = 10,
    RUNNER_FIRST_REMAINING = 4,
    PLATFORM_PIECE = 1,
    PLATFORM_FRAMES = 150,
    PLAYER_CLASS = 5,
    PIXEL = 256,
    // The prop's sub-states and steps.
    IDLE = 0,
    RUNNING = 1,
    PLACING = 0,
    STEPPING = 1,
    ENDING = 2,
};

enum : uint32_t { RUNNER_SOUND = 0xA0042FCB, PLACED_SOUND = 0xCC0001, PLACED_SOUND_750 = 0x1000000 };

// The form of a three-piece prop: its codes' positions, the sound of each position, the sound when
// the pieces are placed (0 for none), each slot's y and sort-depth offsets, and whether it runs once
// from its creation and ends.
struct prop_form {
    int32_t object;
    // The index of a matching code also picks the row of positions and position_sounds, so the
    // three arrays must keep one order. On object 810, code 826 is index 1: position (257, 272)
    // and sound 0x10C0001.
    int32_t codes[3];
    int16_t positions[3][2];
    uint32_t position_sounds[3];
    uint32_t placed_sound;
    int8_t dy[WSTAG_PROP_PIECES];
    // Added to the prop's y, not to the slot's shifted y. For object 815 at y 274, slot 1 is drawn
    // at 274 - 47 = 227 but sorted at 274 + 30 = 304.
    int8_t depth[WSTAG_PROP_PIECES];
    // Also selects the source of the lists: effect_lists when true, the overlay's data when false.
    bool once;
};

constexpr prop_form forms[] = {
    {WSTAG_OBJECT_PROP_212, {815, 826, 827}, {{217, 292}, {257, 272}, {297, 252}}, {0x10C0000, 0x10C0001, 0x10C0002}, 0,
     {0, 0, 0}, {-1, 1, 2}, false},
    {WSTAG_OBJECT_PROP_225, {838, 839, -1}, {{336, 274}, {112, 274}, {0, 0}}, {0, 0, 0}, PLACED_SOUND,
     {0, -47, -47}, {30, 30, 30}, false},
    {WSTAG_OBJECT_PROP_750, {821, -1, -1}, {{320, 186}, {0, 0}, {0, 0}}, {0, 0, 0}, PLACED_SOUND_750,
     {0, -47, -47}, {30, 30, 30}, false},
    {WSTAG_OBJECT_EFFECT, {-1, -1, -1}, {{336, 274}, {0, 0}, {0, 0}}, {0, 0, 0}, PLACED_SOUND,
     {0, -47, -47}, {30, 30, 30}, true},
};

// Object 855's three channels, the same on its one map.
const frame_list_entry effect_channel_0[] = {{70, 4}, {71, 4}, {70, 4}, {71, 4}, {FRAME_LIST_END, 999}};
// The opening 300 is the hidden frame used as a delay: 16 counts, as long as channel 0's four
// entries of 4. This is the longest channel, 210 counts against 16 and 120, so it decides when the
// effect ends.
const frame_list_entry effect_channel_1[] = {{300, 16}, {72, 4}, {73, 4}, {74, 4}, {73, 4}, {75, 6},
                                             {76, 6},   {77, 14}, {78, 114}, {79, 6}, {80, 6}, {81, 6},
                                             {82, 6},   {83, 6}, {84, 8}, {FRAME_LIST_END, 999}};
const frame_list_entry effect_channel_2[] = {{300, 56}, {85, 6}, {86, 6}, {87, 4}, {88, 4}, {89, 4},
                                             {90, 4},   {88, 4}, {89, 4}, {90, 4}, {88, 4}, {89, 4},
                                             {90, 4},   {88, 4}, {89, 4}, {90, 4}, {FRAME_LIST_END, 999}};
const frame_list_entry* const effect_lists[WSTAG_PROP_PIECES] = {effect_channel_0, effect_channel_1, effect_channel_2};

// The index among forms of an object id's form; -1 for an id that has none.
constexpr int32_t form_index(int32_t object) {
    for (int32_t i = 0; i < (int32_t)std::size(forms); i++)
        if (forms[i].object == object) return i;
    return -1;
}
// Stops the build if the effect's row is dropped or loses its once flag; effect_form below would
// otherwise index forms with -1 or never end its task.
static_assert(form_index(WSTAG_OBJECT_EFFECT) >= 0 && forms[form_index(WSTAG_OBJECT_EFFECT)].once);
constexpr const prop_form& effect_form = forms[form_index(WSTAG_OBJECT_EFFECT)];

// The form of a prop task by its registry class; a class with none is logged once per class in a
// row and the task does nothing.
GAME_BSS(fieldstg) int32_t formless_class_logged;
// The class is the id the task was registered under, so one task function serves objects 810, 815
// and 846. Callers must handle a null result.
const prop_form* form_of_prop(const task_object* task) {
    int32_t i = form_index(task->cls);
    const prop_form* f = i < 0 ? nullptr : &forms[i];
    if (!f && formless_class_logged != task->cls) {
        formless_class_logged = task->cls;
        port_log("wstag: a three-piece prop registered as class %d has no form: it does nothing", (int)task->cls);
    }
    return f;
}

// May be null when the list comes from the overlay's data; reset_slots and step_slots both test
// for it.
const frame_list_entry* slot_list(const prop_form& f, int32_t n) {
    return f.once ? effect_lists[n] : wstag_list_of(WSTAG_LIST_PROP_PIECES + n);
}

// Clears only the list states and keeps the piece pointers and the position. A slot without a list
// is left with a zeroed state.
void reset_slots(wstag212_prop* p, const prop_form& f) {
    for (int32_t n = 0; n < WSTAG_PROP_PIECES; n++) {
        p->slots[n].state = {};
        if (const frame_list_entry* list = slot_list(f, n)) frame_list_reset(&p->slots[n].state, list);
    }
}

void hide(map_piece* piece) {
    if (!piece) return;
    piece->visible = 0;
    piece->frame = 0;
}

// The pieces of types 1, 2 and 3 become slots 0, 1, 2 in table order, placed at the prop's
// position with the slot's offsets.
void place(wstag212_prop* p, const prop_form& f) {
    // Slots fill in the order the pieces are met, whatever their types, and pieces beyond the
    // third are ignored. With fewer than three, the shortage is logged and the run goes on with
    // the slots that were found.
    int32_t k = 0;
    wstag_pieces_of_types(1, WSTAG_PROP_PIECES, [&](map_piece* piece) {
        if (k == WSTAG_PROP_PIECES) return;
        p->slots[k].piece = piece;
        piece->x = (int16_t)p->x;
        piece->y = (int16_t)(p->y + f.dy[k]);
        piece->depth = (int16_t)(p->y + f.depth[k]);
        k++;
    });
    if (k < WSTAG_PROP_PIECES) wstag_log_missing_pieces(&p->task, "the three-piece prop", k, WSTAG_PROP_PIECES);
    if (f.placed_sound) sound_module.sound_play(f.placed_sound);
}

// One frame of the three slots; true when all three have ended.
bool step_slots(wstag212_prop* p, const prop_form& f) {
    // Counted afresh each frame, so a list that finished early has to report its end again on
    // every later frame until the longest one is done.
    int32_t ended = 0;
    for (int32_t n = 0; n < WSTAG_PROP_PIECES; n++) {
        wstag_channel& slot = p->slots[n];
        const frame_list_entry* list = slot_list(f, n);
        // A missing list counts as ended at once; otherwise the count could not reach three and
        // the run would not finish.
        int32_t frame = list ? frame_list_step_once(&slot.state, list) : FRAME_LIST_END;
        if (frame == FRAME_LIST_END) ended++;
        // The hidden frame must be caught before the cast below: 300 does not fit in a byte and
        // would show as frame 44.
        if (frame == FRAME_LIST_END || frame == WSTAG_PROP_HIDDEN_FRAME) {
            hide(slot.piece);
        } else if (slot.piece) {
            slot.piece->visible = 1;
            slot.piece->frame = (uint8_t)frame;
        }
    }
    return ended == WSTAG_PROP_PIECES;
}

// The steps are separate ifs rather than a switch, so control can fall from one to the next within
// a frame: the pieces are placed and take their first list step together. Nothing here puts the
// step back to PLACING for a later run; that is left to set_substate.
void run(wstag212_prop* p, const prop_form& f) {
    task_object* task = &p->task;
    if (task->step == PLACING) {
        place(p, f);
        task->next_step(task);
    }
    if (task->step == STEPPING) {
        if (!step_slots(p, f)) return;
        task->next_step(task);
        // The one-run form ends in the frame its last list ends.
        if (!f.once) return;
    }
    if (task->step == ENDING) {
        for (wstag_channel& slot : p->slots) hide(slot.piece);
        // Rewinds the lists here because a new command only sets the position and the substate;
        // without this a second run would find the lists at their end.
        reset_slots(p, f);
        if (f.once)
            task->set_state(task, TASK_STATE_END);
        else
            task->set_substate(task, IDLE);
    }
}

// The prop's and the effect's task over their form.
void prop_task(task_object* task, const prop_form& f) {
    auto* p = (wstag212_prop*)task;
    switch (task->state) {
    case TASK_STATE_START:
        reset_slots(p, f);
        task->next_state(task);
        // The effect gets no command, so it starts itself. The pieces are first touched on the
        // task's next run, in state 1.
        if (f.once) task->set_substate(task, RUNNING);
        break;
    case 1:
        if (task->substate == RUNNING) run(p, f);
        break;
    default: break;
    }
}

// A stepper is shared by all pieces of its type and advances once for each piece met, so the pace
// of a list depends on how many such pieces the map has. A null list leaves its pieces' frames
// alone.
void step_pieces(frame_list_state* steppers, const frame_list_entry* a, const frame_list_entry* b) {
    wstag_pieces_of_types(PIECE_A, PIECE_B, [&](map_piece* p) {
        if (p->type == PIECE_A && a) p->frame = (uint8_t)frame_list_step(&steppers[0], a);
        if (p->type == PIECE_B && b) p->frame = (uint8_t)frame_list_step(&steppers[1], b);
    });
}

// Runs without an end: state 1 has no exit, and the lists are passed in again on each call instead
// of being kept in the task.
void piece_pair(task_object* task, const frame_list_entry* a, const frame_list_entry* b) {
    auto* t = (wstag232_piece_animator*)task;
    switch (task->state) {
    case TASK_STATE_START:
        t->steppers[0] = t->steppers[1] = {};
        if (a) frame_list_reset(&t->steppers[0], a);
        if (b) frame_list_reset(&t->steppers[1], b);
        task->next_state(task);
        break;
    case 1: step_pieces(t->steppers, a, b); break;
    default: break;
    }
}

} // namespace

// Five images held for 4 counts each, 20 in all. The end entry is not an image; the runner
// replaces it with frame 10.
const frame_list_entry wstag305_runner_list[] = {{5, 4}, {6, 4}, {7, 4}, {8, 4}, {9, 4}, {FRAME_LIST_END, 999}};

// Both rows add up to 318 counts, which keeps the two piece types in phase each time the lists
// repeat. A change to a hold in one row needs a matching change in the other.
const frame_list_entry wstag927_lists[2][20] = {
    {{50, 18}, {44, 6}, {50, 60}, {44, 6}, {45, 6}, {46, 6}, {44, 6}, {51, 78}, {44, 6}, {45, 6},
     {46, 6},  {44, 6}, {52, 60}, {44, 6}, {52, 18}, {44, 6}, {45, 6}, {46, 6}, {44, 6}, {FRAME_LIST_END, 0}},
    {{56, 60}, {47, 6}, {56, 18}, {47, 6}, {48, 6}, {49, 6}, {47, 6}, {57, 78}, {47, 6}, {48, 6},
     {49, 6},  {47, 6}, {58, 18}, {47, 6}, {58, 60}, {47, 6}, {48, 6}, {49, 6}, {47, 6}, {FRAME_LIST_END, 0}},
};

void wstag232_piece_animator_task(task_object* task, void*) {
    piece_pair(task, wstag_list_of(WSTAG_LIST_PIECE_A), wstag_list_of(WSTAG_LIST_PIECE_B));
}

task_object* wstag232_piece_animator_new() {
    return task_create(wstag232_piece_animator_task, WSTAG_PIECE_PAIR_BYTES, 0);
}

void wstag927_piece_animator_task(task_object* task, void*) { piece_pair(task, wstag927_lists[0], wstag927_lists[1]); }

task_object* wstag927_piece_animator_new() {
    return task_create(wstag927_piece_animator_task, WSTAG_PIECE_PAIR_BYTES, 0);
}

void wstag212_prop_task(task_object* task, void*) {
    if (const prop_form* f = form_of_prop(task)) prop_task(task, *f);
}

task_object* wstag212_prop_new(int32_t id) {
    // The id becomes the task's class, by which the form is found, so it has to be one of the
    // objects listed in forms.
    return task_create_registered(wstag212_prop_task, (int32_t)sizeof(wstag212_prop), 0, id);
}

// Finds the code's index in the form, stores that position and starts the run; the pieces
// themselves move only when the task next runs. An unknown code changes nothing. Code 839 on
// object 815 is index 1 and gives (112, 274).
void wstag212_prop_command(task_object* task, int32_t code, int32_t) {
    if (!task) return;
    auto* p = (wstag212_prop*)task;
    const prop_form* f = form_of_prop(task);
    if (!f) return;
    for (int32_t n = 0; n < 3; n++) {
        if (f->codes[n] != code) continue;
        p->x = f->positions[n][0];
        p->y = f->positions[n][1];
        task->set_substate(task, RUNNING);
        if (f->position_sounds[n]) sound_module.sound_play(f->position_sounds[n]);
        return;
    }
}

void wstag925_effect_task(task_object* task, void*) { prop_task(task, effect_form); }

task_object* wstag925_effect_new(int32_t id) {
    auto* p = (wstag212_prop*)task_create_registered(wstag925_effect_task, WSTAG_EFFECT_BYTES, 0, id);
    // Set here because no command supplies a position; place reads it on the effect's first
    // running frame.
    p->x = effect_form.positions[0][0];
    p->y = effect_form.positions[0][1];
    return &p->task;
}

void wstag305_piece_runner(task_object* task, void*) {
    auto* r = (wstag305_runner*)task;
    switch (task->state) {
    case TASK_STATE_START:
        // With several type-1 pieces only the last is animated. A missing one is logged, and the
        // substates and the sound still run their course.
        r->piece = wstag_last_piece(RUNNER_PIECE);
        if (!r->piece) wstag_log_missing_pieces(task, "the piece runner", 0, 1);
        r->stepper = {0, RUNNER_FIRST_REMAINING};
        task->next_state(task);
        break;
    case 1: {
        // Substate 0 waits on frame 5, substate 1 plays the list and substate 2 holds frame 10.
        int32_t frame = task->substate == 2 ? RUNNER_DONE_FRAME : RUNNER_IDLE_FRAME;
        if (task->substate == 1) {
            frame = frame_list_step_once(&r->stepper, wstag305_runner_list);
            if (frame == FRAME_LIST_END) {
                // Replaces the end marker in the same frame, so it is never written into the piece
                // as an image.
                frame = RUNNER_DONE_FRAME;
                task->next_substate(task);
                sound_module.sound_stop(RUNNER_SOUND, r->sound);
            }
        }
        if (r->piece) {
            r->piece->visible = 1;
            r->piece->frame = (uint8_t)frame;
        }
        break;
    }
    default: break;
    }
}

task_object* wstag305_piece_runner_new(int32_t id) {
    return task_create_registered(wstag305_piece_runner, (int32_t)sizeof(wstag305_runner), 0, id);
}

void wstag305_piece_runner_command(task_object* task, int32_t code, int32_t) {
    if (!task || code != WSTAG_RUNNER_CODE) return;
    auto* r = (wstag305_runner*)task;
    // The handle is kept because the task needs it to stop this sound when the list ends.
    r->sound = (int16_t)sound_module.sound_play(RUNNER_SOUND);
    frame_list_reset(&r->stepper, wstag305_runner_list);
    task->set_substate(task, 1);
}

void wstag926_platform_task(task_object* task, void*) {
    auto* p = (wstag926_platform*)task;
    switch (task->state) {
    case TASK_STATE_START:
        task->next_state(task);
        // Every type-1 piece is shown and raised by 1, but only the last one met is kept and sinks
        // afterwards.
        wstag_pieces_of_type(PLATFORM_PIECE, [&](map_piece* piece) {
            piece->visible = 1;
            piece->y--;
            p->piece = piece;
        });
        if (!p->piece) wstag_log_missing_pieces(task, "the platform", 0, 1);
        p->counter = 0;
        break;
    case 1: {
        if (p->piece) p->piece->y++;
        p->counter++;
        // Looked up anew each frame and skipped when absent. Adding 256 for each 1 of the piece
        // lowers the player together with the platform.
        if (auto* player = (field_actor*)heap_objects.heap_objects_find(PLAYER_CLASS, -1, 0)) player->y += PIXEL;
        // After 150 frames the piece rests 149 below its starting y, since the start state raised
        // it by 1, and the player has gained 150 * 256 = 38400.
        if (p->counter >= PLATFORM_FRAMES) task->set_state(task, TASK_STATE_END);
        break;
    }
    default: break;
    }
}

task_object* wstag926_platform_new(int32_t id) {
    return task_create_registered(wstag926_platform_task, WSTAG_PLATFORM_BYTES, 0, id);
}
