// Play records entering the table from the card scripts (actions 79 to 87): a token summoned, the
// hand card that action 151 chose played, a marked record copied. The new card grows in the
// middle of the screen, glows and moves to the place after the last record of the acting side's
// row; the row's record count grows only when it has arrived. A row holds six records: a card
// entering a full row is not added.
#include "src/cardgame/cardgame_8009170C.h"

#include "runtime/core/log.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/cardgame/cardgame_8008D938.h"
#include "src/cardgame/cardgame_8008E5B0.h"
#include "src/cardgame/cardgame_8009F998.h"
#include "src/cardgame/cardgame_800A0844.h"

namespace {

enum : int32_t {
    GROW_FRAMES = 20,
    MOVE_FRAMES = 20,
    FOLD_FRAMES = 5,
    COPY_WAIT_TICKS = 7,
    ENTRY_X = 0xE500,
    ENTRY_Y = 0x6100,
    TOKEN_OWNER = 2,
    PANEL_HAND_COUNT = 6,
};
// Steps of the entering card; a copy waits one step longer for its source to fold away.
enum : uint8_t { STEP_GLOW = 1, STEP_DONE = 4, COPY_STEP_WAIT = 1, COPY_STEP_GLOW = 2, COPY_STEP_DONE = 5 };

// A full row takes no further record: the card scripts make room first, and a seventh record
// would be written past the row.
bool row_full(const card_battle_state* state, int32_t side) {
    if (state->records[side].count < CARD_RECORDS_PER_SIDE) return false;
    port_log("cardgame: side %d's row holds %d records: the entering card is not added", side,
             (int)state->records[side].count);
    return true;
}

// The new record's card: at the middle of the screen, not yet grown.
void show_entering(card_screen* screen, int32_t sprite, int32_t slot) {
    screen->card_screen_init_card(screen, sprite, ENTRY_X, ENTRY_Y);
    screen->card_screen_set_card_picture(screen, sprite, slot);
}

void show_values(card_screen* screen, int32_t sprite, const card_play_record& r) {
    card_sprite& c = screen->cards[sprite];
    c.left_number = (uint8_t)r.first_value;
    c.right_number = (uint8_t)r.second_value;
    c.scale_x = 0;
}

// The three steps from the grown card to its place at the end of the row, from step first on,
// one per frame: it glows, moves, and the row's count grows on its arrival; the step after
// them reports the action done.
void arrive(card_battle_state* state, card_screen* screen, int32_t side, uint8_t first) {
    card_action_work& w = state->work;
    card_side_records& rs = state->records[side];
    int32_t n = rs.count;
    int32_t sprite = card_record_sprite(side, n);
    if (!card_sprite_at_rest(screen, sprite)) return;
    if (w.step == first) {
        screen->card_screen_glow_card(screen, sprite);
    } else if (w.step == first + 1) {
        screen->card_screen_move_card(screen, sprite, MOVE_FRAMES, card_record_place_x(n), card_record_place_y(side));
        screen->cards[sprite].busy = 1;
    } else {
        screen->cards[sprite].busy = 0;
        rs.count++;
    }
    w.step++;
}

// The hand position of the card slot whose low byte is the top entry's chosen value; -1 when
// there is no top entry or the hand holds no such card.
int32_t chosen_position(const card_battle_state* state, int32_t side) {
    const card_stack_entry* top = card_top_entry(state);
    if (!top) return -1;
    const card_battle_player& p = state->players[side];
    for (int32_t i = 0; i < p.hand_count && i < CARD_HAND_SLOTS; i++)
        if ((uint8_t)p.hand[i] == top->chosen) return i;
    return -1;
}

} // namespace

void card_field_target_marks(card_battle_state* state, card_screen* screen, int32_t, int32_t sprite) {
    card_sprite& c = screen->cards[sprite];
    int32_t category = c.face_frame + 1;
    int32_t row = sprite >= CARD_RECORDS_PER_SIDE ? 1 : 0;
    int32_t depth = state->choice.depth;
    for (int32_t i = 0; i < CARD_STACK_ENTRIES && depth >= i + 2; i++)
        c.icons[i] = card_kind_targets(state->stack[i].kind, row, state->stack[i].side, category) ? 1 : 0;
}

void card_summon_open(card_battle_state* state, card_screen* screen, int32_t side, int32_t slot) {
    card_action_work& w = state->work;
    side &= 1;
    if (row_full(state, side)) {
        w.step = STEP_DONE;
        return;
    }
    card_side_records& rs = state->records[side];
    int32_t n = rs.count;
    card_play_record& r = rs.records[n];
    r.slot = (int16_t)slot;
    r.first_modifier = 0;
    r.second_modifier = 0;
    r.first_value = (int16_t)card_slot_data_byte(state, slot, 1);
    r.second_value = (int16_t)card_slot_data_byte(state, slot, 2);
    r.owner = (int16_t)(side << 8 | TOKEN_OWNER);
    r.serial = state->play_serial++;
    int32_t sprite = card_record_sprite(side, n);
    show_entering(screen, sprite, slot);
    show_values(screen, sprite, r);
    card_field_target_marks(state, screen, side, sprite);
    w.step = STEP_GLOW;
    screen->card_screen_zoom_card(screen, sprite, GROW_FRAMES, DRAW_SCALE_ONE, DRAW_SCALE_ONE);
}

void card_play_chosen_open(card_battle_state* state, card_screen* screen, int32_t side, int32_t) {
    card_action_work& w = state->work;
    side &= 1;
    w.step = STEP_DONE;
    int32_t position = chosen_position(state, side);
    // Nothing to play (the chosen card has left the hand since it was chosen): nothing changes.
    if (position < 0) {
        port_log("cardgame: side %d's hand does not hold the chosen card: nothing is played", side);
        return;
    }
    if (row_full(state, side)) return;
    card_battle_player& p = state->players[side];
    card_side_records& rs = state->records[side];
    int32_t n = rs.count;
    int16_t slot = p.hand[position];
    state->funcs.record_play(state, side, slot);
    for (int32_t i = position; i + 1 < p.hand_count; i++) p.hand[i] = p.hand[i + 1];
    p.hand_count--;
    rs.count = (uint8_t)n; // raised when the card arrives
    int32_t sprite = card_record_sprite(side, n);
    show_entering(screen, sprite, slot);
    card_play_record& r = rs.records[n];
    card_grow_record(state, &r, side);
    show_values(screen, sprite, r);
    card_field_target_marks(state, screen, side, sprite);
    w.step = STEP_GLOW;
    screen->card_screen_set_panel_value(screen, side, PANEL_HAND_COUNT, p.hand_count);
    screen->card_screen_zoom_card(screen, sprite, GROW_FRAMES, DRAW_SCALE_ONE, DRAW_SCALE_ONE);
}

int32_t card_field_enter_step(card_battle_state* state, card_screen* screen, int32_t side, int32_t) {
    side &= 1;
    if (state->work.step == STEP_DONE) return 1;
    if (state->work.step >= STEP_GLOW) arrive(state, screen, side, STEP_GLOW);
    return 0;
}

void card_copy_open(card_battle_state* state, card_screen* screen, int32_t side, int32_t) {
    card_action_work& w = state->work;
    side &= 1;
    if (row_full(state, side)) {
        // The source keeps its place: the action 76 that follows a copy takes no record off.
        for (int32_t place = 0; place < CARD_RECORD_PLACES; place++) w.marks[place] = 0;
        w.step = COPY_STEP_DONE;
        return;
    }
    card_side_records& rs = state->records[side];
    int32_t n = rs.count;
    int32_t source = 0;
    const card_play_record* q = &rs.records[n];
    for (int32_t place = 0; place < CARD_RECORD_PLACES; place++) {
        const card_play_record* marked = w.marks[place] ? card_place_record(state, place) : nullptr;
        if (marked) {
            source = place;
            q = marked;
            break;
        }
    }
    rs.records[n] = *q;
    int32_t sprite = card_record_sprite(side, n);
    show_entering(screen, sprite, rs.records[n].slot);
    card_sprite& c = screen->cards[sprite];
    const card_sprite& from = screen->cards[source];
    c = from;
    c.scale_x = 0;
    card_field_target_marks(state, screen, side, sprite);
    // A marker of a kind-0 entry targets a record by its serial, which the copy shares.
    for (int32_t i = 0; i < CARD_STACK_ENTRIES; i++)
        if (state->stack[i].kind == 0) c.icons[i] = from.icons[i];
    w.step = COPY_STEP_WAIT;
    screen->card_screen_zoom_card(screen, source, FOLD_FRAMES, 0, DRAW_SCALE_ONE);
    w.timer = COPY_WAIT_TICKS;
}

int32_t card_copy_step(card_battle_state* state, card_screen* screen, int32_t side, int32_t) {
    card_action_work& w = state->work;
    side &= 1;
    if (w.step == COPY_STEP_DONE) return 1;
    if (w.step == COPY_STEP_WAIT) {
        w.timer -= card_ticks();
        if (w.timer <= 0) {
            int32_t sprite = card_record_sprite(side, state->records[side].count);
            screen->card_screen_zoom_card(screen, sprite, FOLD_FRAMES, DRAW_SCALE_ONE, DRAW_SCALE_ONE);
            w.step = COPY_STEP_GLOW;
        }
    } else if (w.step >= COPY_STEP_GLOW) {
        arrive(state, screen, side, COPY_STEP_GLOW);
    }
    return 0;
}
