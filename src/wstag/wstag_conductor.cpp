// The conductor of map 0x2DC and its pieces. The conductor sets off every piece whose time has
// come, however many a long frame jumps over: waiting for a piece's exact window would stall the
// sequence for good after a frame of three vsyncs.
#include "src/wstag/wstag_conductor.h"

#include <initializer_list>

#include "src/fieldstg/field.h"
#include "src/main/gfx.h"
#include "src/main/sound.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_map_sprite.h"

namespace {

// The pieces and the conductor share STATE_IDLE. State 2 means running for the conductor and
// flying for a piece.
enum : int32_t {
    STATE_IDLE = 1,
    STATE_RUNNING = 2,
    SECOND_IMAGE = 40,
    OT_ENTRY = 10,
    BOX_WIDTH = 32,
    BOX_HEIGHT = 100,
    BAND_TOP = -100,
    BAND_BOTTOM = 1000,
    IMAGES = 0, // the groups: sprite 1's image list, sprite 2's rows, sprite 1's rows
    SECOND_ROWS = 1,
    FIRST_ROWS = 2,
};
enum : uint32_t { FLIGHT_SOUND = 0x800421BF };

// Takes x and y as the top left corner of a 32 by 100 box in the layer's coordinates. Touching an
// edge counts: with the view's left edge at 0, x = -32 is still visible and -33 is not.
bool visible(const wstag805_piece* p, gfx_layer* layer) {
    vram_rect r;
    layer->get_rect(layer, &r);
    return p->x + BOX_WIDTH >= r.x && p->x <= r.x + r.w && p->y + BOX_HEIGHT >= r.y && p->y <= r.y + r.h;
}

// All three lists are reset together and stepped once per call, so they keep their relation to
// each other. The third group is only a stepper: its result goes into the first group's
// palette_row.
void idle(wstag805_piece* p) {
    task_object* task = &p->task;
    if (task->substate == 0) {
        frame_list_reset_motion(&p->groups[IMAGES].state, wstag805_idle_images);
        frame_list_reset_motion(&p->groups[SECOND_ROWS].state, wstag805_second_rows);
        frame_list_reset_motion(&p->groups[FIRST_ROWS].state, wstag805_idle_rows);
        task->set_substate(task, 1);
    }
    p->groups[IMAGES].image = (int16_t)frame_list_step_motion(&p->groups[IMAGES].state, wstag805_idle_images, false);
    p->groups[IMAGES].palette_row =
        (int16_t)frame_list_step_motion(&p->groups[FIRST_ROWS].state, wstag805_idle_rows, false);
    p->groups[SECOND_ROWS].image = SECOND_IMAGE;
    p->groups[SECOND_ROWS].palette_row =
        (int16_t)frame_list_step_motion(&p->groups[SECOND_ROWS].state, wstag805_second_rows, false);
    // The lists have been stepped by now, so a piece outside the view keeps its animation running
    // and is in phase when it scrolls in.
    gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_MAP);
    if (!layer || !visible(p, layer)) return;
    for (int32_t g : {IMAGES, SECOND_ROWS})
        if (p->groups[g].image)
            wstag_stage_sprite_draw(layer, OT_ENTRY, p->groups[g].palette_row, p->groups[g].image, p->x, p->y);
}

// The set-up needs substate 0, while idle left it at 1, so it counts on the conductor's set_state
// to clear it.
void fly(wstag805_piece* p) {
    task_object* task = &p->task;
    frame_list_state& motion = p->groups[IMAGES].state;
    if (task->substate == 0) {
        // Idle used this same stepper for its own list; without the reset the flight would begin
        // at the idle list's position.
        frame_list_reset_motion(&motion, wstag805_motion);
        // piece_new leaves fixed_y alone, so the flight takes it from the pixel position here: y =
        // 100 becomes 25600.
        p->fixed_y = p->y << 8;
        task->set_substate(task, 1);
        sound_module.sound_play(FLIGHT_SOUND);
    }
    p->groups[IMAGES].image = (int16_t)frame_list_step_motion(&motion, wstag805_motion, true);
    p->groups[IMAGES].palette_row = 0;
    // The list is stepped first, so the entry just reached gives the acceleration. The first seven
    // entries add 0 and the piece stays put. The next adds 64 per call: from rest, four calls give
    // a velocity of 256, one pixel per call, and a way of 64 + 128 + 192 + 256 = 640, or 2.5
    // pixels.
    p->velocity += wstag805_motion[motion.index].velocity;
    // Outside the band the position freezes, so fixed_y cannot grow without end. The test comes
    // before the move, so the last move may carry y past the limit. The task itself stays in the
    // flying state.
    if (p->y >= BAND_TOP && p->y <= BAND_BOTTOM) {
        p->fixed_y += p->kind == 0 ? p->velocity : -p->velocity;
        p->y = p->fixed_y >> 8;
    }
    gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_MAP);
    if (layer && p->groups[IMAGES].image && visible(p, layer))
        wstag_stage_sprite_draw(layer, OT_ENTRY, p->groups[IMAGES].palette_row, p->groups[IMAGES].image, p->x,
                                p->y);
}

task_object* piece_new(const wstag_placed_record& r) {
    auto* p = (wstag805_piece*)task_create(wstag805_piece_task, WSTAG805_PIECE_BYTES, 0);
    p->x = r.x;
    p->y = r.y;
    p->kind = r.kind;
    return &p->task;
}

void run(wstag805_conductor* c) {
    task_object* task = &c->task;
    // Every piece whose time has come, in timetable order.
    while (c->index < WSTAG805_PIECES && c->time >= wstag805_timetable[c->index]) {
        // A place is empty when the map has fewer than 27 records. The index still advances, so
        // the remaining pieces keep their times.
        if (task_object* piece = field_place(task, c->index)) piece->set_state(piece, WSTAG805_PIECE_FLYING);
        c->index++;
        // After the last piece the index is 27, which reads the end mark in the table's extra
        // entry.
        if (wstag805_timetable[c->index] == WSTAG805_TIMETABLE_END) {
            task->set_state(task, STATE_IDLE);
            break;
        }
    }
    // Time advances after the check, so piece 0 leaves on the first call. If a long frame takes
    // the time from 10 to 17, the next call sets off the pieces of 12 and 16 together.
    c->time = (int16_t)(c->time + gfx_module.gfx_frame_ticks());
}

} // namespace

// Times must not decrease, because run stops at the first one still ahead. The end mark must stay
// last.
const int16_t wstag805_timetable[WSTAG805_PIECES + 1] = {0,   4,   12,  16,  24,  28,  36,  40,  48,  52,
                                                         60,  64,  72,  84,  96,  100, 108, 112, 120, 124,
                                                         132, 136, 148, 160, 172, 184, 196, WSTAG805_TIMETABLE_END};
// Each image stands twice for 4, matching the two palette rows of 4 in wstag805_idle_rows.
const frame_list_motion_entry wstag805_idle_images[] = {{42, 4, 0}, {42, 4, 0}, {43, 4, 0}, {43, 4, 0}, {44, 4, 0},
                                                        {44, 4, 0}, {45, 4, 0}, {45, 4, 0}, {FRAME_LIST_END, 0, 0}};
const frame_list_motion_entry wstag805_idle_rows[] = {{0, 4, 0}, {1, 4, 0}, {FRAME_LIST_END, 0, 0}};
const frame_list_motion_entry wstag805_second_rows[] = {{0, 8, 0}, {1, 8, 0}, {2, 8, 0}, {3, 8, 0},
                                                        {4, 8, 0}, {5, 8, 0}, {FRAME_LIST_END, 0, 0}};
const frame_list_motion_entry wstag805_motion[] = {{11, 4, 0},  {12, 4, 0},  {13, 4, 0}, {14, 4, 0},
                                                   {15, 4, 0},  {16, 4, 0},  {17, 4, 0}, {18, 30, 64},
                                                   {18, 30, 0}, {FRAME_LIST_END, 0, 0}};

// A piece never leaves idle by itself; the conductor's run moves it to the flying state.
void wstag805_piece_task(task_object* task, void*) {
    auto* p = (wstag805_piece*)task;
    switch (task->state) {
    case TASK_STATE_START: task->next_state(task); break;
    case STATE_IDLE: idle(p); break;
    case WSTAG805_PIECE_FLYING: fly(p); break;
    default: break;
    }
}

void wstag805_conductor_task(task_object* task, void*) {
    auto* c = (wstag805_conductor*)task;
    switch (task->state) {
    case TASK_STATE_START: {
        task->next_state(task);
        const wstag_tables& t = *wstag_current()->data;
        // The limit of 27 matches the places reserved in wstag805_conductor_new, so surplus
        // records are ignored. A missing table makes no pieces.
        for (int32_t n = 0; n < t.placed_record_count && n < WSTAG805_PIECES && t.placed_records; n++)
            field_place(task, n) = piece_new(t.placed_records[n]);
        break;
    }
    case STATE_RUNNING: run(c); break;
    default: break;
    }
}

task_object* wstag805_conductor_new() {
    return task_create_registered(wstag805_conductor_task, WSTAG805_CONDUCTOR_BYTES,
                                  WSTAG805_PIECES * (int32_t)TASK_PLACE_SIZE, WSTAG805_CONDUCTOR_OBJECT);
}

// The resets are what allow a second run: after a full one the index is 27, and run's loop would
// not be entered. The pieces must exist already, since setting the state before the conductor's
// first step would skip their creation.
void wstag805_conductor_command(task_object* task, int32_t a, int32_t) {
    if (!task || a != WSTAG805_START_CODE) return;
    auto* c = (wstag805_conductor*)task;
    c->index = 0;
    c->time = 0;
    task->set_state(task, STATE_RUNNING);
}
