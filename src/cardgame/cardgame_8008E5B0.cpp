// Action 76: the marked play records leave both rows and the records after them close up to the
// left, their cards sliding into the freed places. The cards themselves left before (77, 78).
#include "src/cardgame/cardgame_8008E5B0.h"

#include "runtime/core/game_sections.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/cardgame_8008D938.h"

// Closes the gaps in both record rows, this work struct carrying the plan between calls. The step
// handler first turns the marks into a list of moves and starts the slides. Records and counts
// stay as they were until the wait runs out; then the moves are applied and the places past the
// new count cleared. The open handler must run first, since it sets the step.
GAME_BSS(cardgame) card_remove_work card_field_remove_work;

namespace {

enum : uint8_t { STEP_MARKS = 1, STEP_WAIT = 2, STEP_CLOSE = 3, STEP_DONE = 4 };
enum : int32_t { SLIDE_FRAMES = 10, WAIT_TICKS = 20 };

int32_t row_count(const card_battle_state* state, int32_t side) {
    int32_t n = state->records[side].count;
    return n < CARD_RECORDS_PER_SIDE ? n : (int32_t)CARD_RECORDS_PER_SIDE;
}

// Counts a side's marked records and plans the moves; → whether any record is taken off.
bool plan_side(card_battle_state* state, card_screen* screen, int32_t side) {
    card_remove_work& rw = card_field_remove_work;
    uint8_t* marks = state->work.marks + card_record_sprite(side, 0);
    int32_t n = row_count(state, side);
    rw.removed[side] = 0;
    rw.move_count[side] = 0;
    for (int32_t k = 0; k < n; k++)
        if (marks[k]) rw.removed[side]++;
    // A gap takes the next unmarked record to its right, whose old place becomes a gap in turn:
    // marks 1,0,1,0 give the moves 0 <- 1 and 1 <- 3 and end as 0,0,1,1.
    for (int32_t k = 0; k + 1 < n; k++) {
        if (!marks[k]) continue;
        int32_t m = k + 1;
        while (m < n && marks[m]) m++;
        if (m >= n) continue;
        marks[k] = 0;
        marks[m] = 1;
        rw.moves[side][rw.move_count[side]++] = {(uint8_t)k, (uint8_t)m};
        screen->card_screen_move_card(screen, card_record_sprite(side, m), SLIDE_FRAMES, card_record_place_x(k),
                                      card_record_place_y(side));
    }
    // Marked records at the row's end need no move, but the count must still fall, so the removals
    // decide here.
    return rw.removed[side] != 0;
}

void close_side(card_battle_state* state, card_screen* screen, int32_t side) {
    card_remove_work& rw = card_field_remove_work;
    card_side_records& rs = state->records[side];
    // The planned order matters: 0 <- 1 must read record 1 before 1 <- 3 overwrites it.
    for (int32_t i = 0; i < rw.move_count[side]; i++) {
        int32_t k = rw.moves[side][i].to;
        int32_t m = rw.moves[side][i].from;
        rs.records[k] = rs.records[m];
        card_sprite& a = screen->cards[card_record_sprite(side, k)];
        card_sprite& b = screen->cards[card_record_sprite(side, m)];
        // The slid sprite has to follow its record to index k, as marks and sprites share the
        // record's index.
        card_sprite held = a;
        a = b;
        b = held;
    }
    rs.count = (uint8_t)(row_count(state, side) - rw.removed[side]);
    for (int32_t j = rs.count; j < CARD_RECORDS_PER_SIDE; j++) {
        int32_t sprite = card_record_sprite(side, j);
        screen->card_screen_clear_card(screen, sprite);
        screen->cards[sprite].scale_x = 0;
    }
}

} // namespace

void card_field_remove_open(card_battle_state* state, card_screen*, int32_t, int32_t) { state->work.step = STEP_MARKS; }

int32_t card_field_remove_step(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    card_action_work& w = state->work;
    if (w.step == STEP_MARKS) {
        bool side0 = plan_side(state, screen, 0);
        bool side1 = plan_side(state, screen, 1);
        if (side0 || side1) {
            w.timer = WAIT_TICKS;
            w.step = STEP_WAIT;
        } else {
            w.step = STEP_DONE;
        }
    }
    // Separate ifs let one call run several steps: the planning call already takes its ticks off
    // the wait, and with nothing marked it returns 1 at once.
    if (w.step == STEP_WAIT) {
        w.timer -= card_ticks();
        if (w.timer < 1) w.step = STEP_CLOSE;
    }
    if (w.step == STEP_CLOSE) {
        close_side(state, screen, 0);
        close_side(state, screen, 1);
        w.step = STEP_DONE;
    }
    return w.step == STEP_DONE ? 1 : 0;
}
