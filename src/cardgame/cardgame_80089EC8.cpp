// The review of the table from the battle menu (action 168): the cursor walks side 0's records,
// side 1's records and the play stack row by row with the card detail beside it; an empty table
// says so in a banner.
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_800860D4.h"
#include "src/cardgame/cardgame_8008AD48.h"
#include "src/main/pad.h"
#include "src/main/sound.h"

namespace {

enum : int32_t { OPEN_COUNTS = 10, EMPTY_MESSAGE = 23, EMPTY_LAYOUT = 1 };
// Opening a row goes through STEP_LAY_OUT to that row's input step. Changing rows goes through a
// STEP_FROM_ wait and back to STEP_LAY_OUT. Cancel and the empty table's banner each have their
// own way to STEP_DONE.
enum : uint8_t {
    STEP_OPEN = 1,
    STEP_LAY_OUT = 2, // 2 to 4 by row in the console; one here, the row in the mode word
    STEP_SIDE0 = 5,
    STEP_SIDE1 = 6,
    STEP_STACK = 7,
    STEP_FROM_SIDE0 = 8,
    STEP_FROM_STACK = 9,
    STEP_FROM_SIDE1 = 10,
    STEP_CLOSING = 11,
    STEP_EMPTY_OPENING = 12,
    STEP_EMPTY = 13,
    STEP_EMPTY_CLOSING = 14,
    STEP_DONE = 15,
};
enum : uint32_t { SOUND_MOVE = 0x4001B, SOUND_CANCEL = 0x800450BD };

struct review_row {
    int32_t offset;
    uint8_t step; // the step that follows the row's opening
};
// Indexed directly by the row code in w.mode, so the order here must follow the CARD_ROW_ values.
const review_row review_rows[3] = {{CARD_PLACE_SIDE0, STEP_SIDE0}, {CARD_PLACE_SIDE1, STEP_SIDE1}, {CARD_PLACE_STACK, STEP_STACK}};

// Any row but the list indexes the records, so it must be a side, 0 or 1.
int32_t row_count(const card_battle_state* state, int32_t row) {
    return row == CARD_ROW_LIST ? state->choice.depth : state->records[row].count;
}

// The cursor is taken as given, so callers pass one that fits the row. The timer and words[0] must
// start at 0 because the layout step hands both to cardgame_800860D4.
void open_row(card_action_work& w, int32_t row, int32_t cursor) {
    w.mode = row;
    w.cursor = cursor;
    w.timer = 0;
    w.words[0] = 0;
    w.step = STEP_LAY_OUT;
}

// Leaves the open row for a move to another (step STEP_FROM_*), waiting 10 counts.
void leave_row(card_battle_state* state, card_screen* screen, uint8_t step, int32_t target) {
    // w.mode still names the old row here, so the highlight comes off the right place; the mode
    // changes only when open_row runs after the wait. words[1] keeps the wanted side until then.
    card_action_work& w = state->work;
    card_row_highlight(screen, review_rows[w.mode].offset + w.cursor, false);
    card_detail_hide(screen);
    w.words[1] = target;
    w.timer = 0;
    w.step = step;
}

// Keeps a cursor inside the new row: 5 in a row of 3 becomes 2, 1 stays 1, and an empty row gives
// 0.
int32_t clamp_last(int32_t cursor, int32_t count) { return cursor < count - 1 ? cursor : (count > 0 ? count - 1 : 0); }

// The rows stand with side 1 on top, the stack in the middle and side 0 at the bottom. A row
// change returns at once, so the same frame neither walks the cursor nor cancels.
void row_input(card_battle_state* state, card_screen* screen) {
    card_action_work& w = state->work;
    int32_t row = w.mode;
    int32_t depth = state->choice.depth;
    bool side0 = state->records[0].count > 0, side1 = state->records[1].count > 0;
    // The target passed is side 1 even if only the stack has cards; the wait step puts the stack
    // first when it is not empty.
    if (row == CARD_ROW_SIDE0 && pad_action_pressed(CARD_PAD_UP) && (depth > 0 || side1)) {
        leave_row(state, screen, STEP_FROM_SIDE0, CARD_ROW_SIDE1);
        return;
    }
    if (row == CARD_ROW_SIDE1 && pad_action_pressed(CARD_PAD_DOWN) && (depth > 0 || side0)) {
        leave_row(state, screen, STEP_FROM_SIDE1, CARD_ROW_SIDE0);
        return;
    }
    // From the middle row each direction leads to one side, and a side without records is refused,
    // so the target is never an empty row.
    if (row == CARD_ROW_LIST) {
        if (pad_action_pressed(CARD_PAD_UP) && side1) {
            leave_row(state, screen, STEP_FROM_STACK, CARD_ROW_SIDE1);
            return;
        }
        if (pad_action_pressed(CARD_PAD_DOWN) && side0) {
            leave_row(state, screen, STEP_FROM_STACK, CARD_ROW_SIDE0);
            return;
        }
    }
    int32_t offset = review_rows[row].offset;
    // The bounds are tested here because cardgame_80089F18 moves the cursor without any check.
    if (pad_action_moved(CARD_PAD_RIGHT) && w.cursor < row_count(state, row) - 1) cardgame_80089F18(state, screen, offset, 1);
    else if (pad_action_moved(CARD_PAD_LEFT) && w.cursor > 0) cardgame_80089F18(state, screen, offset, -1);
    cardgame_80086A30(state, screen, offset);
    if (pad_action_pressed(CARD_PAD_CANCEL)) {
        sound_module.sound_play(SOUND_CANCEL);
        // The cursor is read again after a possible move in this frame, so the highlight comes off
        // the place it has just reached.
        card_row_highlight(screen, offset + w.cursor, false);
        card_detail_hide(screen);
        w.step = STEP_CLOSING;
    }
}

} // namespace

int32_t cardgame_80089ED4(const card_battle_state* state) { return cardgame_8008AD58(state); }

void cardgame_80089F18(card_battle_state* state, card_screen* screen, int32_t offset, int32_t step) {
    cardgame_8008AD78(state, screen, offset, step);
}

void card_review_start(card_battle_state* state, card_screen*, int32_t, int32_t) {
    state->work.step = STEP_OPEN;
    // Marks the first pass of STEP_OPEN as still to be done.
    state->work.words[3] = 0;
}

// Returns 1 at STEP_DONE and 0 in all other steps.
int32_t card_review_step(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    card_action_work& w = state->work;
    switch (w.step) {
    case STEP_OPEN:
        // The requests are posted on one pass only. Without the words[3] latch each call would
        // post them again and return, and no row would ever open.
        if (!w.words[3]) {
            w.words[2] = cardgame_80089ED4(state); // the opening counter
            w.cursor = 0;
            // The rows come back lit: the dim flags are those of the list that the menu
            // interrupted, which have nothing to do with the records.
            state->dim_request = CARD_DIM_CLEAR;
            state->view_request = CARD_VIEW_SHOW;
            w.words[3] = 1;
            return 0;
        }
        // A request not yet taken leaves view_state at 0, so both fields must be 0 before the view
        // counts as finished.
        if (state->view_request != 0 || state->view_state != 0) return 0;
        // The first row that has cards opens, in the order side 0, side 1, stack; the banner comes
        // only when all three are empty.
        if (state->records[0].count > 0) open_row(w, CARD_ROW_SIDE0, 0);
        else if (state->records[1].count > 0) open_row(w, CARD_ROW_SIDE1, 0);
        else if (state->choice.depth <= 0) {
            screen->card_screen_show_banner(screen, EMPTY_MESSAGE, 0, 0, EMPTY_LAYOUT);
            w.step = STEP_EMPTY_OPENING;
        } else open_row(w, CARD_ROW_LIST, 0);
        return 0;
    case STEP_LAY_OUT: {
        const review_row& r = review_rows[w.mode];
        // words[0] carries the routine's result from one call into the next.
        w.words[0] = cardgame_800860D4(state, screen, w.mode, 0, w.timer, w.words[0]);
        cardgame_80086A30(state, screen, r.offset);
        w.timer += card_ticks();
        if (w.timer < OPEN_COUNTS) return 0;
        sound_module.sound_play(SOUND_MOVE);
        // The highlight waits until the row has been laid out for 10 ticks; only then does the
        // row's own step take input.
        card_row_highlight(screen, r.offset + w.cursor, true);
        w.step = r.step;
        return 0;
    }
    case STEP_SIDE0:
    case STEP_SIDE1:
    case STEP_STACK: row_input(state, screen); return 0;
    case STEP_FROM_SIDE0:
    case STEP_FROM_SIDE1: {
        w.timer += card_ticks();
        if (w.timer < OPEN_COUNTS) return 0;
        // A stack with cards always comes between the sides, whatever words[1] says. One stack
        // entry spans two record places, so the cursor is halved: 3 goes to entry 1, and 5 with a
        // depth of 2 is held at entry 1. With an empty stack the cursor passes straight to the
        // other side, clamped to its row.
        int32_t depth = state->choice.depth;
        if (depth <= 0) open_row(w, w.words[1], clamp_last(w.cursor, row_count(state, w.words[1])));
        else open_row(w, CARD_ROW_LIST, depth - 1 < w.cursor / 2 ? depth - 1 : w.cursor / 2);
        return 0;
    }
    case STEP_FROM_STACK:
        w.timer += card_ticks();
        if (w.timer < OPEN_COUNTS) return 0;
        // Reverses the halving: entry 1 goes to place 3, or to 2 in a row of three records. From
        // place 3 the way back gives 3 / 2 = 1, the same entry.
        open_row(w, w.words[1], clamp_last(2 * w.cursor + 1, row_count(state, w.words[1])));
        return 0;
    case STEP_CLOSING:
        // The table is left only when the view and the screen's animations have come to rest.
        if (state->view_state == 0 && !(screen->busy_flags & CARD_BUSY_ANIMATING)) w.step = STEP_DONE;
        return 0;
    case STEP_EMPTY_OPENING:
        // Presses are not read until the banner is fully open, and the review ends only once it is
        // idle again.
        if (screen->banner.state == CARD_RECORD_OPEN) w.step = STEP_EMPTY;
        return 0;
    case STEP_EMPTY:
        if (card_confirm_or_cancel()) {
            screen->card_screen_hide_banner(screen);
            w.step = STEP_EMPTY_CLOSING;
        }
        return 0;
    case STEP_EMPTY_CLOSING:
        if (screen->banner.state == CARD_RECORD_IDLE) w.step = STEP_DONE;
        return 0;
    case STEP_DONE: return 1;
    default: return 0;
    }
}
