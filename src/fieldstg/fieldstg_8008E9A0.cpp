// The hidden spots: sparkling map pieces of type 0xFF, one of which hides a battle; digging
// at another shows a sign of how far the chosen one lies. The gauge game: a gauge runs up and
// down until the player stops it, and the cell of the map's result row where it stops may
// start a battle.
#include "src/fieldstg/fieldstg_8008E9A0.h"

#include <cstdlib>

#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_encounters.h"
#include "src/fieldstg/field_map_tasks.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/sound.h"
#include "src/screens/window_frame.h"

// The game's data.
GAME_BSS(fieldstg) uint8_t field_gauge_rows[FIELD_GAUGE_ROWS][FIELD_GAUGE_ROW_BYTES];

namespace {

// The SPOTS_ values from START to DIGGING are the spots task's states. The four GAUGE_ values from
// WAITING to ENDING are substates instead: the gauge task stays in state 1 while it steps through
// them.
enum : int32_t {
    SPOTS_PLACES = 2, // 0 the dig effect, 1 the hint sign
    PLACE_DIG = 0,
    PLACE_HINT = 1,
    SPOTS_START = 0,
    SPOTS_REST = 1,
    SPOTS_DIGGING = 2,
    CONFIRM = 1 << 13,
    BATTLE_RARE = 6,
    BATTLE_COMMON = 3,
    // Compared with a random number from 0 to 127, so 102 to 127 give the rare battle: 26 cases in
    // 128, about one in five.
    BATTLE_RARE_ABOVE = 101,
    OBJECTS_BANK = 0x1600000,
    SIGN_BANK = 0x1600001,
    // The map loader uploads the two banks' pictures side by side.
    OBJECTS_TEXTURE_X = 512,
    SIGN_TEXTURE_X = 576,
    BANKS_TEXTURE_Y = 256,
    SIGN_IMAGE = 79,
    SIGN_X = 248,
    SIGN_Y = 168,
    SIGN_PALETTE_ROWS = 10,
    // The dig effect is invisible for 8 ticks, then shows 5 frames of 4 ticks each, so it ends
    // once 28 ticks have passed.
    DIG_WAIT = 8,
    DIG_FRAME_TICKS = 4,
    DIG_FRAMES = 5,
    GAUGE_WAITING = 0,
    GAUGE_RUNNING = 1,
    GAUGE_STOPPING = 2,
    GAUGE_ENDING = 3,
    GAUGE_SOUND_STOP = 0x4001B,
    GAUGE_BATTLE_WIN = 4,
    GAUGE_BATTLE_LOSE = 7,
    GAUGE_PLACES = 1, // its cursor
    PLACE_GAUGE_CURSOR = 0,
    // The gauge's stand-in picture: a box centred on its place, the cursor inside it.
    GAUGE_BOX_W = 96,
    GAUGE_BOX_H = 24,
    GAUGE_BOX_DEPTH = 1,
    GAUGE_CURSOR_DEPTH = 0,
    GAUGE_CURSOR_INSET = 8,
    GAUGE_CURSOR_TOP = 5,
    ACTOR_STANDING = 1,
};

constexpr uint32_t GAUGE_SOUND_WIN = 0x80045341;

// The spot piece's frames once dug: (frame, ticks).
const int16_t dig_list[][2] = {{57, 6}, {58, 4}, {59, 4}, {60, 8}, {61, 8}, {62, 8}, {63, 10}, {64, 8}, {56, 8}};
// The ticks in the list add up to 64. Its last frame, 56, equals FIELD_SPOT_REST_FRAME, so the
// piece already looks at rest when the dig ends.
constexpr int32_t DIG_LIST_LENGTH = sizeof dig_list / sizeof dig_list[0];
// The dig effect's first frame by the digger's facing.
const int32_t dig_first_frame[8] = {91, 86, 81, 76, 71, 20, 25, 30};
const int32_t player_partners[] = {2, 4, 8};

// Shared by the calls of field_draw_sprite, which sets it up afresh each time; nothing in it may
// be relied on between two draws.
GAME_BSS(fieldstg) sprite_object field_spot_sprite;

int32_t ticks() { return gfx_module.gfx_frame_ticks(); }

// The dig effect's own fields.
struct dig_effect {
    // Must stay the first field: the task functions receive a task_object pointer and cast it to
    // the whole struct.
    task_object task;
    field_actor* digger;
    int32_t x, y, facing;
    int32_t level; // the digger's entry: the sorted list then puts the effect in front of it or behind
    int32_t ticks;
};

// Drawn from the layer's sorted list: dig_effect_task queues it there with the frame number. The
// position is in map pixels, so the sprite is told to follow the scroll.
void draw_dig(void* object, gfx_layer* layer, int32_t frame) {
    auto* d = (dig_effect*)object;
    // The level was copied from the digger and serves as an ordering-table entry, so one outside
    // the layer's table must not be drawn.
    if (d->level < 0 || d->level >= layer->length) return;
    field_draw_sprite(OBJECTS_BANK, frame, d->x, d->y, d->level, 0, 1);
}

// The first call only plays the sound and moves to the next state; counting starts with the call
// after that. The effect ends itself, though start_dig may kill it earlier.
void dig_effect_task(task_object* task, void*) {
    auto* d = (dig_effect*)task;
    if (task->state == TASK_STATE_END) return;
    if (task->state == TASK_STATE_START) {
        sound_module.sound_play(FIELD_SPOT_DIG_SOUND);
        task->next_state(task);
        return;
    }
    d->ticks += ticks();
    int32_t shown = d->ticks - DIG_WAIT;
    if (shown < 0) return;
    // With 17 ticks gone, shown is 9 and n is 2, so a digger of facing 0 gets frame 91 + 2 = 93.
    int32_t n = shown / DIG_FRAME_TICKS;
    if (n >= DIG_FRAMES) {
        task->set_state(task, TASK_STATE_END);
        return;
    }
    gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_MAP);
    if (!layer) return;
    // One pixel in front of the digger when it faces down or sideways, behind it otherwise.
    int32_t key = d->facing >= 3 && d->facing <= 5 ? d->y - 1 : d->y + 1;
    layer->list_insert(layer, draw_dig, d, key, dig_first_frame[d->facing & 7] + n);
}

// Copies the digger's place, facing and level once, so the effect stays where the dig began. The
// tick count is not set here: it relies on the new task's fields starting at zero.
task_object* dig_effect_new(field_actor* digger) {
    auto* d = (dig_effect*)task_create(dig_effect_task, sizeof(dig_effect), 0);
    d->digger = digger;
    d->x = digger->pixel_x;
    d->y = digger->pixel_y;
    d->facing = digger->facing;
    d->level = digger->draw_level;
    return &d->task;
}

// The hint sign's own fields.
struct hint_sign {
    task_object task;
    int32_t distance_image;
    int32_t row_ticks; // ticks per palette row
    int32_t ticks;
};

// Shows the sign for 120 ticks at a fixed place on the screen, stepping through ten palette rows
// so that it flashes.
void hint_sign_task(task_object* task, void*) {
    auto* h = (hint_sign*)task;
    if (task->state == TASK_STATE_END) return;
    h->ticks += ticks();
    if (h->ticks >= FIELD_SPOT_HINT_TICKS) {
        task->set_state(task, TASK_STATE_END);
        return;
    }
    // With 3 ticks per row, tick 50 gives 50 / 3 = 16, then row 6. At 12 ticks per row the ten
    // rows take the sign's whole 120 ticks.
    int32_t row = h->ticks / h->row_ticks % SIGN_PALETTE_ROWS;
    field_draw_sprite(SIGN_BANK, SIGN_IMAGE, SIGN_X, SIGN_Y, 0, row, 0);
    field_draw_sprite(SIGN_BANK, h->distance_image, SIGN_X, SIGN_Y, 0, row, 0);
}

// Picks one of three distance pictures; the nearer the chosen spot, the faster the flashing. Both
// axes must fit a band, so its shape is a square: 200 pixels across and 40 down falls in the
// middle band, image 81.
task_object* hint_sign_new(const field_spot& dug, const field_spot& chosen) {
    auto* h = (hint_sign*)task_create(hint_sign_task, sizeof(hint_sign), 0);
    int32_t dx = std::abs(chosen.x - dug.x), dy = std::abs(chosen.y - dug.y);
    if (dx <= 127 && dy <= 127) {
        h->distance_image = 82;
        h->row_ticks = 3;
    } else if (dx <= 255 && dy <= 255) {
        h->distance_image = 81;
        h->row_ticks = 6;
    } else {
        h->distance_image = 80;
        h->row_ticks = 12;
    }
    return &h->task;
}

// Clears the old mark before setting a new one, so at most one spot is chosen. The index also goes
// into the game state, from which collect_spots can restore it.
void choose_spot(field_spots* s) {
    for (int32_t n = 0; n < s->count; n++) s->spots[n].chosen = 0;
    // Without spots the remainder below would divide by zero; the stored index is left as it was.
    if (s->count == 0) return;
    int32_t chosen = pad_random.pad_random_next() % s->count;
    gamestate_data.hidden_spot = chosen;
    s->spots[chosen].chosen = 1;
}

// Gathers the map's pieces of type 0xFF; a piece with margin 0 ends the list. Each spot keeps its
// piece's index, through which the digging code later changes the frame shown.
void collect_spots(field_spots* s) {
    s->count = 0;
    for (int32_t n = 0; s->pieces[n].margin; n++) {
        map_piece* p = &s->pieces[n];
        if (p->type != MAP_PIECE_SPOT) continue;
        if (s->count == FIELD_SPOTS_MAX) {
            port_log("field: map 0x%X: spots beyond %d are not dug",
                     (uint32_t)gamestate_data.funcs.gamestate_current_map(), (int32_t)FIELD_SPOTS_MAX);
            break;
        }
        s->spots[s->count++] = {FIELD_SPOT_REST_FRAME, n, p->x, p->y, 0};
    }
    // The stored choice is kept unless the map is new or the index does not fit this map. With no
    // spots an index can never fit, so the else branch always has a valid spot to mark.
    if (gamestate_data.new_map || gamestate_data.hidden_spot < 0 || gamestate_data.hidden_spot >= s->count)
        choose_spot(s);
    else
        s->spots[gamestate_data.hidden_spot].chosen = 1;
}

// Resets all the dig's counters and shows the list's first frame at once, so dig() only has to
// advance from there. It does not look at the current state: a caller that must not interrupt a
// dig checks that itself.
void start_dig(field_spots* s, int32_t spot, field_actor* digger, bool with_result) {
    task_object* task = &s->task;
    s->investigated = spot;
    s->digger = digger;
    s->ticks = 0;
    s->list_index = 0;
    s->list_left = dig_list[0][1];
    s->with_result = with_result;
    s->result_done = 0;
    s->pieces[s->spots[spot].piece].frame = (uint8_t)dig_list[0][0];
    // The place holds one effect, so the previous one is killed before its pointer is overwritten.
    if (task_object*& dig = field_place(task, PLACE_DIG)) heap_objects.task_kill(dig);
    field_place(task, PLACE_DIG) = dig_effect_new(digger);
    task->set_state(task, SPOTS_DIGGING);
}

field_actor* player() { return (field_actor*)heap_objects.heap_objects_find(FIELD_ACTOR_CLASS, -1, 0); }

void rest(field_spots* s) {
    for (int32_t n = 0; n < s->count; n++) s->pieces[s->spots[n].piece].frame = FIELD_SPOT_REST_FRAME;
}

// The chosen spot starts a battle and a new spot is drawn, which may be the same one again.
// Another spot shows the hint sign, measured to the chosen one.
void show_result(field_spots* s) {
    const field_spot& dug = s->spots[s->investigated];
    if (dug.chosen) {
        int32_t battle = (pad_random.pad_random_next() & 127) > BATTLE_RARE_ABOVE ? BATTLE_RARE : BATTLE_COMMON;
        field_encounter_funcs.field_battle_start(battle);
        choose_spot(s);
        return;
    }
    task_object*& hint = field_place(&s->task, PLACE_HINT);
    // A sign lasts 120 ticks but a dig only about 64, so the sign of the previous dig may still be
    // showing when the next result comes.
    if (hint) heap_objects.task_kill(hint);
    hint = hint_sign_new(dug, s->spots[gamestate_data.hidden_spot]);
}

void dig(field_spots* s) {
    int32_t t = ticks();
    s->ticks += t;
    // result_done keeps this to one result per dig. At 20 ticks it falls well before the frame
    // list runs out.
    if (s->with_result && !s->result_done && s->ticks >= FIELD_SPOT_RESULT_TICKS) {
        s->result_done = 1;
        show_result(s);
    }
    map_piece* piece = &s->pieces[s->spots[s->investigated].piece];
    s->list_left -= t;
    // A loop, since a slow frame may pass several entries; the shortfall carries over so that the
    // timing does not drift. With 6 ticks left and 7 elapsed, -1 + 4 leaves 3 ticks of the second
    // entry, frame 58.
    while (s->list_left < 0) {
        // Leaves before the list is read past its end.
        if (++s->list_index == DIG_LIST_LENGTH) {
            s->task.set_state(&s->task, SPOTS_REST);
            return;
        }
        s->list_left += dig_list[s->list_index][1];
        piece->frame = (uint8_t)dig_list[s->list_index][0];
    }
}

// The value runs from 0 to 0x3000, giving cells 0 to 48, which fit the row's 13 bytes. A value of
// 0x1500 is cell 21: byte 5, shifted right by 2, lowest two bits.
int32_t gauge_cell(const field_gauge* g) {
    int32_t cell = g->value / FIELD_GAUGE_STEP;
    return field_gauge_rows[g->row][cell / 4] >> (2 * (cell % 4)) & 3;
}

// Marks an event as running, which gauge_end undoes, puts the player in its game pose and turns
// the partners present the same way. A missing player or partner is skipped.
void gauge_begin(field_gauge* g) {
    field_stage_info.event_running = 1;
    field_actor* p = player();
    if (p) {
        p->task.set_substate(&p->task, FIELD_GAUGE_STANDING);
        for (int32_t id : player_partners) {
            auto* partner = (field_actor*)heap_objects.heap_objects_find(FIELD_ACTOR_CLASS, -1, id);
            if (partner) partner->methods.actor_set_facing(partner, p->facing);
        }
    }
    // A game is used up as it starts, whatever its result. Once none are left, the fixed row 8
    // replaces the random one.
    if (gamestate_data.gauge_counter > 0) {
        g->row = pad_random.pad_random_next() & 7;
        gamestate_data.gauge_counter--;
    } else {
        g->row = FIELD_GAUGE_EMPTY_ROW;
    }
    g->step = FIELD_GAUGE_STEP;
    g->direction = 1;
}

// Moves one step per call, not per tick, and turns round at either end. Overshoot is dropped:
// 0x2F80 plus 0x100 stops at 0x3000. At full step the way from bottom to top takes 48 calls.
void gauge_move(field_gauge* g) {
    g->value += g->direction * g->step;
    if (g->value >= FIELD_GAUGE_TOP) {
        g->value = FIELD_GAUGE_TOP;
        g->direction = -1;
    } else if (g->value <= 0) {
        g->value = 0;
        g->direction = 1;
    }
}

// The gauge's own frames in sprite banks 0x1600000 and 0x1600001 are not known: it shows as the
// message-window frame round a box on its place, with the message cursor at the gauge value.
void gauge_draw(field_gauge* g) {
    const screen_box box = {g->x - GAUGE_BOX_W / 2, g->y - GAUGE_BOX_H / 2, GAUGE_BOX_W, GAUGE_BOX_H};
    window_frame_draw(&g->sprite, FIELD_LAYER_MAP, GAUGE_BOX_DEPTH, box);
    gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_MAP);
    auto* cursor = (message_cursor*)field_place(&g->task, PLACE_GAUGE_CURSOR);
    if (!layer || !cursor) return;
    // The cursor is a window: it stands on the screen, where the scrolled box lies.
    int32_t scroll[2];
    layer->get_pos(layer, scroll);
    // The cursor has 96 - 16 = 80 pixels of travel: a value of 0x1800, half the top, puts it 40
    // pixels along.
    const int32_t x = box.x + GAUGE_CURSOR_INSET + g->value * (GAUGE_BOX_W - 2 * GAUGE_CURSOR_INSET) / FIELD_GAUGE_TOP;
    cursor->cursor_set_position(cursor, x - scroll[0], box.y + GAUGE_CURSOR_TOP - scroll[1]);
}

void gauge_end(field_gauge* g) {
    field_stage_info.event_running = 0;
    if (field_actor* p = player()) p->task.set_substate(&p->task, ACTOR_STANDING);
    g->task.set_state(&g->task, TASK_STATE_END);
}

} // namespace

void field_draw_sprite(int32_t entry, int32_t frame, int32_t x, int32_t y, int32_t ot_entry, int32_t palette_row,
                       int32_t follow) {
    gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_MAP);
    if (!layer) return;
    const uint8_t* bank = cdload_module.cdload_get_entry(entry);
    if (!bank) return;
    // The sprite calls work on a current object, so the caller's is remembered here and put back
    // after the draw.
    sprite_object* previous = sprite_current;
    sprite_init(&field_spot_sprite);
    sprite_set_texture(entry == SIGN_BANK ? SIGN_TEXTURE_X : OBJECTS_TEXTURE_X, BANKS_TEXTURE_Y);
    sprite_set_palette_row(palette_row);
    sprite_set_follow_scroll(follow);
    sprite_bind_layer_object(layer, ot_entry);
    sprite_draw(bank, frame, x, y);
    sprite_make_current(previous);
}

task_object* field_spots_new() {
    auto* s = (field_spots*)task_create_registered(field_spots_task, sizeof(field_spots),
                                                   SPOTS_PLACES * (int32_t)TASK_PLACE_SIZE, FIELD_SPOTS_CLASS);
    // The const is cast away because the task writes frame numbers straight into the stage's own
    // map pieces.
    s->pieces = (map_piece*)const_cast<uint8_t*>(field_stage_info.map_sprites);
    return &s->task;
}

void field_spots_task(task_object* task, void*) {
    auto* s = (field_spots*)task;
    switch (task->state) {
    case SPOTS_START:
        cdload_module.cdload_request(FIELD_SPOT_FILE);
        collect_spots(s);
        task->set_state(task, SPOTS_REST);
        break;
    case SPOTS_REST: rest(s); break;
    case SPOTS_DIGGING: dig(s); break;
    default: break;
    }
}

int32_t field_spots_investigate(field_actor* digger, const int32_t* point) {
    auto* s = (field_spots*)heap_objects.heap_objects_find(FIELD_SPOTS_CLASS, -1, -1);
    if (!s || !digger) return 0;
    for (int32_t n = 0; n < s->count; n++) {
        const field_spot& spot = s->spots[n];
        // The reach is a square and includes its edge: for a spot at (100, 200), the point (110,
        // 190) hits and (111, 200) misses.
        if (std::abs(point[0] - spot.x) > FIELD_SPOT_REACH || std::abs(point[1] - spot.y) > FIELD_SPOT_REACH) continue;
        // A dig under way plays to its end; the digger only takes the pose again.
        if (s->task.state == SPOTS_REST) start_dig(s, n, digger, true);
        return 1;
    }
    return 0;
}

// Starts digs whatever the task's state, so one under way gives way to the new one.
void field_spots_dig_far(field_actor* digger) {
    auto* s = (field_spots*)heap_objects.heap_objects_find(FIELD_SPOTS_CLASS, -1, -1);
    if (!s || !digger) return;
    for (int32_t n = 0; n < s->count; n++)
        if (s->spots[n].x > FIELD_SPOT_FAR_X) start_dig(s, n, digger, false);
}

task_object* field_gauge_new(int32_t x, int32_t y) {
    auto* g = (field_gauge*)task_create(field_gauge_task, sizeof(field_gauge), GAUGE_PLACES * (int32_t)TASK_PLACE_SIZE);
    g->x = x;
    g->y = y;
    return &g->task;
}

// State 0 sets the game up and state 1 draws and then runs one substate: wait, run until confirm
// is pressed, slow down, and hold the result before any battle. Drawing comes first, so the cursor
// shows the value the previous call left.
void field_gauge_task(task_object* task, void*) {
    auto* g = (field_gauge*)task;
    switch (task->state) {
    case TASK_STATE_START:
        gauge_begin(g);
        field_place(task, PLACE_GAUGE_CURSOR) =
            &message_cursor_new(FIELD_LAYER_MAP, GAUGE_CURSOR_DEPTH, g->x, g->y)->task;
        task->set_state(task, 1);
        task->set_substate(task, GAUGE_WAITING);
        // Drawn at once because the cursor was created at the unscrolled map position; this moves
        // it to its place on the screen.
        gauge_draw(g);
        return;
    case 1: gauge_draw(g); break;
    default: return;
    }
    switch (task->substate) {
    case GAUGE_WAITING:
        g->ticks += ticks();
        if (g->ticks < FIELD_GAUGE_WAIT) return;
        task->set_substate(task, GAUGE_RUNNING);
        break;
    case GAUGE_RUNNING:
        // The gauge moves before the button is read, so the frame of the press still counts as a
        // full step.
        gauge_move(g);
        if (!(pad_state.pad_pressed(0) & CONFIRM)) break;
        sound_module.sound_play(GAUGE_SOUND_STOP);
        task->set_substate(task, GAUGE_STOPPING);
        break;
    case GAUGE_STOPPING:
        // One time in four the step shrinks by 4, otherwise by 16, so the stop cannot be timed
        // exactly. From 256 it takes 16 to 64 calls; the gauge travels 7.5 cells if each cut is
        // 16, and can still turn round at an end.
        g->step -= (pad_random.pad_random_next() & 3) == 0 ? 4 : 16;
        if (g->step > 0) {
            gauge_move(g);
            break;
        }
        g->result = gauge_cell(g);
        if (g->result == 1) sound_module.sound_play(GAUGE_SOUND_WIN);
        // The counter still holds the opening wait, so it restarts for the closing one.
        g->ticks = 0;
        task->set_substate(task, GAUGE_ENDING);
        break;
    case GAUGE_ENDING:
        g->ticks += ticks();
        if (g->ticks < FIELD_GAUGE_END_WAIT) return;
        // Result 1 starts battle 4 and result 2 battle 7; other cells end the game without a
        // battle.
        if (g->result == 1) field_encounter_funcs.field_battle_start(GAUGE_BATTLE_WIN);
        if (g->result == 2) field_encounter_funcs.field_battle_start(GAUGE_BATTLE_LOSE);
        gauge_end(g);
        break;
    default: break;
    }
}
