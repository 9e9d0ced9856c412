// A counter card carried out (the card below it on the play stack is cancelled and goes to the
// discard list of the side that played it), and the card remembered for the exchange of totals.
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/cardgame/cardgame_8008D938.h"

namespace {

enum : int32_t {
    STACK_SPRITE = 12,
    MARKED_SPRITES = 15,
    SETTLE_TICKS = 10,
    PANEL_DISCARD_COUNT = 7,
    WORD_SETTLE = 0,
    STEP_NOT_CANCELLED = 4,
};

bool discard_has_room(const card_battle_player& p) { return p.discard_count >= 0 && p.discard_count < CARD_DECK_CARDS; }

// The cancelled entry: the one below the top; -1 when the stack holds no such entry.
int32_t cancelled_entry(const card_battle_state* state) {
    int32_t c = state->choice.depth - 2;
    return c >= 0 && c < CARD_STACK_ENTRIES ? c : -1;
}

} // namespace

void card_cancel_open(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    state->work.timer = 0;
    // Made safe: a card whose owner's discard list is full is not cancelled (it would be lost
    // between the stack and the list); it stays on the stack and only the counter card leaves.
    int32_t c = cancelled_entry(state);
    if (c >= 0 && !discard_has_room(state->players[state->stack[c].side & 1])) {
        state->work.step = STEP_NOT_CANCELLED;
        return;
    }
    state->work.step = 1;
    screen->card_screen_hide_badge(screen, state->choice.depth - 2);
}

int32_t card_cancel_step(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    card_action_work& w = state->work;
    int32_t c = cancelled_entry(state);
    if (c < 0) return 1;
    const card_stack_entry& entry = state->stack[c];
    switch (w.step) {
    case STEP_NOT_CANCELLED: return CARD_CANCEL_REFUSED;
    case 1: {
        if (!cardgame_8008D938(state, screen, STACK_SPRITE + c)) return 0;
        w.step = 2;
        w.words[WORD_SETTLE] = SETTLE_TICKS;
        card_battle_player& p = state->players[entry.side & 1];
        if (discard_has_room(p)) p.discard[p.discard_count++] = entry.slot;
        for (int32_t side = 0; side < CARD_SIDES; side++)
            screen->card_screen_set_panel_value(screen, side, PANEL_DISCARD_COUNT, state->players[side].discard_count);
        return 0;
    }
    case 2:
        w.words[WORD_SETTLE] -= card_ticks();
        if (w.words[WORD_SETTLE] < 1) {
            w.step = 3;
            if (state->choice.depth >= 3) state->stack[state->choice.depth - 3].link = 0;
            for (int32_t i = 0; i < MARKED_SPRITES; i++) screen->cards[i].icons[c] = 0;
        }
        return 0;
    default: return 1;
    }
}

int32_t card_note_special(card_battle_state* state, card_screen*, int32_t, int32_t) {
    const card_stack_entry* top = card_top_entry(state);
    state->remembered_count++;
    state->remembered_card = (uint8_t)((top ? top->slot : 0) + 1);
    return 1;
}
