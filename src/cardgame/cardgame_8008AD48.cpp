// The choice of one play record (action 141 for a card's target, 174 for one of the own records):
// the rows with choosable records open one at a time, the cursor walks a row's records and the
// chosen place is marked; without anything to choose only cancel leaves.
#include "src/cardgame/cardgame_8008AD48.h"

#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_800860D4.h"
#include "src/main/pad.h"
#include "src/main/sound.h"

namespace {

// One past the last stack place, so loops up to it leave it out.
enum : int32_t { STACK_END = CARD_PLACE_STACK + (int32_t)CARD_STACK_ENTRIES };
enum : int32_t { MODE_OWN = 0, MODE_TARGET = 1, OPEN_COUNTS = 10, PANEL_ROWS_MIN = 3, PANEL_ROW = 8, PANEL_EXTRA = 14 };
enum : int32_t { PLAYED_SPRITE = 15, PLAYED_X = 0xE500, PLAYED_Y = 0x6100, PLAYED_FRAMES = 8 };
// A row passes from its STEP_OPEN_ step to its input step. From there it leads to a choice, to the
// other row through a STEP_TO_ wait, or to a cancel. STEP_LEFT ends without a choice, STEP_DONE
// with one.
enum : uint8_t {
    STEP_OPEN = 1,
    STEP_OPEN_SIDE0 = 2,
    STEP_OPEN_SIDE1 = 3,
    STEP_SIDE0 = 4,
    STEP_SIDE1 = 5,
    STEP_CHOSEN = 6,
    STEP_TO_SIDE1 = 7,
    STEP_TO_SIDE0 = 8,
    STEP_CANCELLED = 9,
    STEP_LEAVING = 10,
    STEP_NOTHING = 12,
    STEP_LEFT = 13,
    STEP_DONE = 14,
};
// Bits of work.chooser: the sides from which a record may be chosen.
enum : uint8_t { BIT_SIDE0 = 1, BIT_SIDE1 = 2 };
enum : uint32_t { SOUND_MOVE = 0x4001B, SOUND_CANCEL = 0x800450BD };

int32_t row_offset(int32_t side) { return side == 0 ? CARD_PLACE_SIDE0 : CARD_PLACE_SIDE1; }

// A side needs both its chooser bit and at least one record, or the cursor would enter a row with
// no place to stand on.
bool choosable(const card_battle_state* state, int32_t side) {
    uint8_t bit = side == 0 ? BIT_SIDE0 : BIT_SIDE1;
    return (state->work.chooser & bit) && state->records[side].count > 0;
}

// Leaves the cursor alone, so a row change keeps the column; open_row then fits it to the new row.
void start_row(card_action_work& w, uint8_t step) {
    w.timer = 0;
    w.words[0] = 0;
    w.step = step;
}

// Drops the bits of empty sides before choosing a row, side 1 first. With both bits set and no
// records on side 1, 3 becomes 1 and side 0 opens; with no bit left only cancel remains.
void open_first_row(card_battle_state* state) {
    card_action_work& w = state->work;
    if (state->records[0].count == 0) w.chooser &= (uint8_t)~BIT_SIDE0;
    if (state->records[1].count == 0) w.chooser &= (uint8_t)~BIT_SIDE1;
    w.cursor = 0;
    if (w.chooser & BIT_SIDE1) start_row(w, STEP_OPEN_SIDE1);
    else if (w.chooser & BIT_SIDE0) start_row(w, STEP_OPEN_SIDE0);
    else w.step = STEP_NOTHING;
}

// Runs once per pick, guarded by words[3]. A target pick shows what can't be chosen through the
// dim flags and brings in the panels and the played card; a pick from the own records sets the
// sprites' marks instead.
void set_up(card_battle_state* state, card_screen* screen) {
    card_action_work& w = state->work;
    if (w.mode == MODE_TARGET) {
        for (int32_t i = 0; i < CARD_RECORD_PLACES; i++) state->dim_flags[i] = w.choice_flags[i] ? 0 : 1;
        // Stack cards are no targets here, so all their places are dimmed.
        for (int32_t i = CARD_PLACE_STACK; i < STACK_END; i++) state->dim_flags[i] = 1;
        screen->card_screen_panels_reset(screen);
        screen->card_screen_panels_in(screen);
        int8_t depth = state->choice.depth;
        // The played card is the entry at index depth itself, not the one below it. A depth
        // outside the stack gives slot -1 instead of a read past the array.
        int32_t slot = depth >= 0 && depth < CARD_STACK_ENTRIES ? state->stack[depth].slot : -1;
        screen->card_screen_init_card(screen, PLAYED_SPRITE, PLAYED_X, PLAYED_Y);
        screen->card_screen_set_card_picture(screen, PLAYED_SPRITE, slot);
        // The zoom to full scale starts from no width, so the card opens into view.
        screen->cards[PLAYED_SPRITE].scale_x = 0;
        screen->card_screen_zoom_card(screen, PLAYED_SPRITE, PLAYED_FRAMES, DRAW_SCALE_ONE, DRAW_SCALE_ONE);
        // The hand's list took the record sprites before this pick: the rows come back, dimmed
        // where nothing may be chosen, and the panels' wait below waits for them too.
        state->view_request = CARD_VIEW_SHOW;
    } else {
        // These marks are taken off again in STEP_CHOSEN.
        for (int32_t i = CARD_PLACE_STACK; i < STACK_END; i++) screen->cards[i].mark = 1;
        for (int32_t i = 0; i < CARD_RECORD_PLACES; i++)
            if (!w.choice_flags[i]) screen->cards[i].mark = 1;
    }
    w.words[2] = cardgame_8008AD58(state); // the opening counter
    // Keeps later passes of STEP_OPEN, while the panels are still coming in, from setting
    // everything up again.
    w.words[3] = 1;
}

// The records of a side's row, at most the side's places (a larger count would walk into the
// other side's places).
int32_t row_records(const card_battle_state* state, int32_t side) {
    int32_t count = state->records[side].count;
    return count < CARD_RECORDS_PER_SIDE ? count : CARD_RECORDS_PER_SIDE;
}

// Holds the cursor between 0 and count - 1: in a row of 3, right does nothing at 2 and left does
// nothing at 0.
void walk_row(card_battle_state* state, card_screen* screen, int32_t side) {
    card_action_work& w = state->work;
    int32_t offset = row_offset(side);
    int32_t count = row_records(state, side);
    if (pad_action_moved(CARD_PAD_RIGHT) && w.cursor < count - 1) cardgame_8008AD78(state, screen, offset, 1);
    else if (pad_action_moved(CARD_PAD_LEFT) && w.cursor > 0) cardgame_8008AD78(state, screen, offset, -1);
    cardgame_80086A30(state, screen, offset);
}

// The row change is tested first and returns, so that frame takes no walk, cancel or confirm.
// Cancel and confirm come after the walk and so act on the place the cursor has just reached.
void row_input(card_battle_state* state, card_screen* screen, int32_t side) {
    card_action_work& w = state->work;
    int32_t offset = row_offset(side);
    int32_t other = side ^ 1;
    // Side 1's row lies above side 0's, so only up leaves side 0 and only down leaves side 1.
    bool to_other = side == 0 ? pad_action_pressed(CARD_PAD_UP) : pad_action_pressed(CARD_PAD_DOWN);
    if (to_other && choosable(state, other)) {
        card_row_highlight(screen, offset + w.cursor, false);
        card_detail_hide(screen);
        start_row(w, side == 0 ? STEP_TO_SIDE1 : STEP_TO_SIDE0);
        return;
    }
    walk_row(state, screen, side);
    // Only a target pick can be cancelled from an open row. With own records the press has no
    // effect here, and confirm on a place without its choice flag is ignored in either mode.
    if (w.mode == MODE_TARGET && pad_action_pressed(CARD_PAD_CANCEL)) {
        sound_module.sound_play(SOUND_CANCEL);
        card_row_highlight(screen, offset + w.cursor, false);
        card_detail_hide(screen);
        w.step = STEP_CANCELLED;
    } else if (pad_action_pressed(CARD_PAD_CONFIRM) && w.choice_flags[offset + w.cursor]) {
        // The result is a place across both rows, not a column: column 2 of side 1, whose row
        // starts at 6, gives 8.
        w.selection_result = offset + w.cursor;
        w.step = STEP_CHOSEN;
    }
}

// Opens a row for OPEN_COUNTS counts, then highlights the cursor's place.
void open_row(card_battle_state* state, card_screen* screen, int32_t side, uint8_t then) {
    card_action_work& w = state->work;
    int32_t offset = row_offset(side);
    // The cursor may come from a longer row: 4 entering a row of 2 becomes 1, and an empty row
    // gives 0.
    int32_t last = row_records(state, side) - 1;
    if (w.cursor > last) w.cursor = last > 0 ? last : 0;
    // The returned value is kept in words[0] and passed back on the next call, so start_row must
    // have cleared it before the first.
    w.words[0] = cardgame_800860D4(state, screen, side == 0 ? CARD_ROW_SIDE0 : CARD_ROW_SIDE1, 0, w.timer, w.words[0]);
    cardgame_80086A30(state, screen, offset);
    w.timer += card_ticks();
    if (w.timer < OPEN_COUNTS) return;
    card_row_highlight(screen, offset + w.cursor, true);
    w.step = then;
}

// view_request counts as busy too, since a request still waiting to be taken leaves view_state at
// 0.
bool screen_idle(const card_battle_state* state, const card_screen* screen) {
    return state->view_request == 0 && state->view_state == 0 && !(screen->busy_flags & CARD_BUSY_ANIMATING);
}

} // namespace

int32_t cardgame_8008AD58(const card_battle_state* state) {
    // Counts of 2 and 5 give 5 * 8 + 14 = 54; counts of 2 and 1 are raised to 3 and give 38.
    int32_t most = state->records[0].count > state->records[1].count ? state->records[0].count : state->records[1].count;
    return (most > PANEL_ROWS_MIN ? most : PANEL_ROWS_MIN) * PANEL_ROW + PANEL_EXTRA;
}

// The old place must lose its highlight before the cursor changes, as the cursor is the only
// record of it. The step is not checked, so the caller must keep the result inside the row.
void cardgame_8008AD78(card_battle_state* state, card_screen* screen, int32_t offset, int32_t step) {
    sound_module.sound_play(SOUND_MOVE);
    card_row_highlight(screen, offset + state->work.cursor, false);
    state->work.cursor += step;
    card_row_highlight(screen, offset + state->work.cursor, true);
}

// Only resets the step and the set-up latch. The chooser bits and choice flags are read by the
// later steps and must already be filled in.
void card_record_pick_start(card_battle_state* state, card_screen*, int32_t mode, int32_t) {
    state->work.mode = mode;
    state->work.step = STEP_OPEN;
    state->work.words[3] = 0;
}

// Returns 0 while the pick runs, 1 when it was left without a choice and 2 when a record was
// chosen.
int32_t card_record_pick_step(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    card_action_work& w = state->work;
    switch (w.step) {
    case STEP_OPEN:
        if (!w.words[3]) set_up(state, screen);
        // A target pick stays here until the panels have entered and the rows are back. A pick
        // from the own records does not wait and goes on to its first row in the same call as the
        // set-up.
        if (w.mode == MODE_TARGET && (screen->panels[0].done != CARD_PANEL_ENTERED || !screen_idle(state, screen))) return 0;
        open_first_row(state);
        return 0;
    case STEP_OPEN_SIDE0: open_row(state, screen, 0, STEP_SIDE0); return 0;
    case STEP_OPEN_SIDE1: open_row(state, screen, 1, STEP_SIDE1); return 0;
    case STEP_SIDE0: row_input(state, screen, 0); return 0;
    case STEP_SIDE1: row_input(state, screen, 1); return 0;
    case STEP_CHOSEN: {
        const card_sprite& c = screen->cards[w.selection_result];
        // The chosen card must have stopped moving before its highlight and the detail are taken
        // away.
        if (c.state != CARD_SPRITE_REST && c.state != CARD_SPRITE_HIDDEN) return 0;
        card_row_highlight(screen, w.selection_result, false);
        card_detail_hide(screen);
        // Only this mode marked the sprites in set_up, so only it clears them.
        if (w.mode == MODE_OWN)
            for (int32_t i = 0; i < STACK_END; i++) screen->cards[i].mark = 0;
        w.step = STEP_DONE;
        return 0;
    }
    case STEP_TO_SIDE1:
    case STEP_TO_SIDE0:
        // The row switch waits 10 counts, then the other row opens as the first did.
        w.timer += card_ticks();
        if (w.timer < OPEN_COUNTS) return 0;
        // The argument is worked out from the old step before start_row overwrites it.
        start_row(w, w.step == STEP_TO_SIDE1 ? STEP_OPEN_SIDE1 : STEP_OPEN_SIDE0);
        return 0;
    // Both ways of cancelling, from an open row or with nothing to choose, wait for the screen to
    // settle and then return 1.
    case STEP_CANCELLED:
    case STEP_LEAVING:
        if (screen_idle(state, screen)) w.step = STEP_LEFT;
        return 0;
    case STEP_NOTHING:
        if (pad_action_pressed(CARD_PAD_CANCEL)) {
            sound_module.sound_play(SOUND_CANCEL);
            w.step = STEP_LEAVING;
        }
        return 0;
    case STEP_LEFT: return 1;
    case STEP_DONE:
        // Clearing every record place first leaves the chosen one as the only mark among them;
        // selection_result holds the same place.
        for (int32_t i = 0; i < CARD_RECORD_PLACES; i++) w.marks[i] = 0;
        w.marks[w.selection_result] = 1;
        return 2;
    default: return 0;
    }
}
