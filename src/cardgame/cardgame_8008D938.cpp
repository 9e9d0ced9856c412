// One play record's card leaving the table: the fold towards the discard list, the flight back
// to the hand, and the card put into its owner's list. Not the removal of the records, which is
// action 76's.
#include "src/cardgame/cardgame_8008D938.h"

#include "src/cardgame/card_screen.h"

namespace {

enum : int32_t {
    FOLD_FRAMES = 5,
    FLIGHT_FRAMES = 15,
    FLIGHT_X = -0x5000,
    FLIGHT_Y = 0x6100,
    FLIGHT_SCALE = 4608,
    PANEL_HAND_COUNT = 6,
    PANEL_DISCARD_COUNT = 7,
};
enum : int32_t { SUB_START = 0, SUB_FOLDING = 1, SUB_FOLDED = 2, SUB_FLYING = 1 };

// The owner (low byte of the owner word) of a side's record; -1 for a token or any other owner.
int32_t record_owner(const card_battle_state* state, int32_t side, int32_t index) {
    int32_t owner = state->records[side & 1].records[index].owner & 0xFF;
    return owner == 0 || owner == 1 ? owner : -1;
}

} // namespace

int32_t cardgame_8008D938(card_battle_state* state, card_screen* screen, int32_t card) {
    int32_t& sub = state->work.timer;
    if (sub == SUB_START) {
        screen->card_screen_wobble_card(screen, card);
        sub = SUB_FOLDING;
    } else if (sub == SUB_FOLDING) {
        if (card_sprite_at_rest(screen, card)) {
            screen->card_screen_zoom_card(screen, card, FOLD_FRAMES, 0, DRAW_SCALE_ONE);
            sub = SUB_FOLDED;
        }
    } else if (sub == SUB_FOLDED) {
        return card_sprite_at_rest(screen, card) ? 1 : 0;
    }
    return 0;
}

void card_field_to_discard(card_battle_state* state, card_screen* screen, int32_t side, int32_t index) {
    int32_t owner = record_owner(state, side, index);
    if (owner < 0) return;
    card_battle_player& p = state->players[owner];
    // Made safe: a full discard list takes no more cards instead of writing past its end.
    if (p.discard_count < 0 || p.discard_count >= CARD_DECK_CARDS) return;
    p.discard[p.discard_count++] = state->records[side & 1].records[index].slot;
    screen->card_screen_set_panel_value(screen, owner, PANEL_DISCARD_COUNT, p.discard_count);
}

int32_t cardgame_8008DAF4(card_battle_state* state, card_screen* screen, int32_t side, int32_t index) {
    if (!cardgame_8008D938(state, screen, card_record_sprite(side, index))) return 0;
    card_field_to_discard(state, screen, side, index);
    return 1;
}

int32_t cardgame_8008DB7C(card_battle_state* state, card_screen* screen, int32_t card) {
    int32_t& sub = state->work.timer;
    card_sprite& c = screen->cards[card];
    if (sub != SUB_FLYING) {
        c.busy = 1;
        screen->card_screen_move_card(screen, card, FLIGHT_FRAMES, FLIGHT_X, FLIGHT_Y);
        screen->card_screen_scale_card(screen, card, FLIGHT_SCALE, FLIGHT_SCALE);
        sub = SUB_FLYING;
        return 0;
    }
    if (!card_sprite_at_rest(screen, card)) return 0;
    c.busy = 0;
    c.scale_x = 0;
    return 1;
}

void card_field_to_hand(card_battle_state* state, card_screen* screen, int32_t side, int32_t index) {
    int32_t owner = record_owner(state, side, index);
    if (owner < 0) return;
    card_battle_player& p = state->players[owner];
    // Made safe: a full hand takes no more cards instead of writing past its end.
    if (p.hand_count < 0 || p.hand_count >= CARD_HAND_SLOTS) return;
    p.hand[p.hand_count++] = state->records[side & 1].records[index].slot;
    screen->card_screen_set_panel_value(screen, owner, PANEL_HAND_COUNT, p.hand_count);
}

int32_t cardgame_8008DD38(card_battle_state* state, card_screen* screen, int32_t side, int32_t index) {
    if (!cardgame_8008DB7C(state, screen, card_record_sprite(side, index))) return 0;
    card_field_to_hand(state, screen, side, index);
    return 1;
}
