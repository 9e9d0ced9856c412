// Drawing and recycling: a script marks the deck cards that the acting side draws (two, enough to
// fill the hand up to three, or six) and then takes every marked card into the hand, each drawn
// card of category 1 to 5 adding a point to its counter; or it sends the whole discard list back
// into the deck. Side 0 draws from the front of its deck; side 1 keeps its plan order, drawing
// the cards the bout makes available and then the tail of its deck.
#include <algorithm>

#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_8008D854.h"
#include "src/cardgame/cardgame_8008F0B4.h"
#include "src/main/draw_objects.h"

namespace {

enum : int32_t {
    NOTHING_DRAWN_MESSAGE = 53,
    WORD_CARD = 0, // the drawn card being handled; the discard count shown while recycling
    WORD_DREW = 1, // 1 when a card was drawn; the deck remaining shown while recycling
    WORD_PACE = 3,
    LAST_POSITION = CARD_DECK_CARDS - 1,
};
enum : uint8_t { TAIL_CARD = 7 };

void show_nothing_drawn(card_screen* screen, int32_t side) {
    screen->card_screen_show_banner(screen, NOTHING_DRAWN_MESSAGE, 0, 0, side == 0 ? 2 : 0);
}

// After a drawn card: the next one, the banner when the deck gave fewer than asked, or the end.
void next_drawn_card(card_battle_state* state, card_screen* screen, int32_t side) {
    card_action_work& w = state->work;
    if (w.words[WORD_CARD] + 1 < state->players[side].hand_count) {
        w.words[WORD_CARD]++;
        w.step = 2;
    } else if (w.chooser == 1) {
        show_nothing_drawn(screen, side);
        w.step = 5;
    } else {
        w.timer = CARD_SETTLE_TICKS;
        w.step = 8;
    }
}

// The highest marked deck position leaves the deck.
void remove_highest_marked(card_battle_state* state, int32_t side) {
    card_action_work& w = state->work;
    for (int32_t i = LAST_POSITION; i >= state->players[side].deck_position && i >= 0; i--) {
        if (!w.marks[i]) continue;
        w.marks[i] = 0;
        card_deck_take(state, side, i, w.marks);
        return;
    }
}

// The discard cards come out of the deck, so they fit before the deck position; a card that
// would not fit stays in the discard list rather than being lost.
void recycle_side0(card_battle_state* state) {
    card_battle_player& p = state->players[0];
    while (p.discard_count > 0 && p.deck_position > 0) {
        p.deck_position--;
        p.deck[p.deck_position] = p.discard[--p.discard_count];
        p.deck_remaining++;
    }
    state->funcs.shuffle(state, p.deck_position, p.deck_remaining);
}

// Made safe: the available end and the deck tail stop at 0.
void recycle_side1(card_battle_state* state) {
    card_battle_player& p = state->players[1];
    while (p.discard_count > 0 && p.deck_position > 0) {
        int16_t card = p.discard[--p.discard_count];
        p.deck_position--;
        p.deck_remaining++;
        for (int32_t i = p.deck_position; i < LAST_POSITION; i++) {
            p.deck[i] = p.deck[i + 1];
            state->deck_order[i] = state->deck_order[i + 1];
        }
        p.deck[LAST_POSITION] = card;
        state->deck_order[LAST_POSITION].availability = TAIL_CARD;
        if (state->available_end > 0) state->available_end--;
        if (state->deck_tail > 0) state->deck_tail--;
    }
    for (int32_t i = 0; i < CARD_DECK_CARDS; i++) state->deck_order[i].position = (uint8_t)i;
}

} // namespace

void card_draw_count_open(card_battle_state* state, card_screen*, int32_t count, int32_t) {
    card_action_work& w = state->work;
    w.selection_count = (uint8_t)count;
    for (uint8_t& m : w.marks) m = 0;
    w.chooser = 0;
}

int32_t card_draw_mark(card_battle_state* state, card_screen*, int32_t side, int32_t) {
    card_action_work& w = state->work;
    const card_battle_player& p = state->players[side];
    int32_t n = w.selection_count;
    if (n == 0) return 1;
    int32_t marked = 0;
    if (side == 0) {
        for (int32_t i = std::max<int32_t>(p.deck_position, 0); i < CARD_DECK_CARDS && marked < n; i++) {
            w.marks[i] = 1;
            marked++;
        }
        if (marked < n) {
            w.chooser = 1;
            w.selection_count = (uint8_t)marked;
        }
        return 1;
    }
    if (p.deck_remaining < n) {
        w.chooser = 1;
        n = std::max<int32_t>(p.deck_remaining, 0);
        w.selection_count = (uint8_t)n;
        if (n == 0) return 1;
    }
    int32_t available = 2 * state->bout_number + 2;
    int32_t i = std::max<int32_t>(p.deck_position, 0);
    for (; i < CARD_DECK_CARDS && marked < n; i++) {
        if (state->deck_order[i].availability != available) break;
        w.marks[i] = 1;
        marked++;
    }
    for (int32_t k = LAST_POSITION; k >= i && marked < n; k--) {
        w.marks[k] = 1;
        marked++;
    }
    return 1;
}

void card_draw_marked_open(card_battle_state* state, card_screen* screen, int32_t side, int32_t) {
    card_action_work& w = state->work;
    card_battle_player& p = state->players[side];
    int32_t previous = p.hand_count;
    w.mode = previous;
    w.words[WORD_DREW] = 0;
    for (int32_t i = std::max<int32_t>(p.deck_position, 0); i < CARD_DECK_CARDS; i++) {
        if (!w.marks[i]) continue;
        // Made safe: the hand holds 40 cards; a draw never writes past them, and a card that does
        // not fit loses its mark so that it stays in the deck.
        if (p.hand_count >= CARD_HAND_SLOTS) {
            w.marks[i] = 0;
            continue;
        }
        p.hand[p.hand_count++] = p.deck[i];
        w.words[WORD_DREW] = 1;
    }
    card_hand_view_in(state, screen, side, previous);
    w.step = 1;
}

int32_t card_draw_marked_step(card_battle_state* state, card_screen* screen, int32_t side, int32_t) {
    card_action_work& w = state->work;
    card_battle_player& p = state->players[side];
    int32_t h = p.hand_count;
    int32_t i = w.words[WORD_CARD];
    const card_panel& panel = screen->panels[side];
    switch (w.step) {
    case 1:
        for (int32_t c = std::max<int32_t>(w.mode, 0); c < h && c < CARD_SCREEN_CARDS; c++) screen->cards[c].x = CARD_OFF_SCREEN_X;
        if (panel.state == CARD_PANEL_AT_REST && state->view_state == 0) {
            if (w.words[WORD_DREW] == 0) {
                show_nothing_drawn(screen, side);
                w.step = 5;
            } else {
                w.step = 2;
            }
            w.words[WORD_CARD] = w.mode;
            w.timer = 0;
        }
        return 0;
    case 2:
        if (i >= 0 && i < CARD_SCREEN_CARDS) {
            screen->cards[i].scale_x = DRAW_SCALE_ONE;
            screen->card_screen_move_card(screen, i, CARD_HAND_FLY_FRAMES,
                                          CARD_HAND_X + screen->card_screen_hand_offset(screen, h, i), CARD_HAND_Y);
        }
        w.step = 3;
        return 0;
    case 3:
        if (i < CARD_SCREEN_CARDS && !card_sprite_at_rest(screen, i)) return 0;
        if (i < CARD_SCREEN_CARDS && i < CARD_HAND_SLOTS && card_add_category_point(state, screen, side, p.hand[i])) {
            screen->card_screen_glow_card(screen, i);
            w.step = 4;
        } else {
            next_drawn_card(state, screen, side);
        }
        remove_highest_marked(state, side);
        return 0;
    case 4:
        if (card_sprite_at_rest(screen, i)) next_drawn_card(state, screen, side);
        return 0;
    case 5:
        if (screen->banner.state == CARD_RECORD_OPEN) w.step = 6;
        return 0;
    case 6:
        if (card_confirm_or_cancel()) {
            screen->card_screen_hide_banner(screen);
            w.step = 7;
        }
        return 0;
    case 7:
        if (screen->banner.state == CARD_RECORD_IDLE) {
            w.timer = CARD_SETTLE_TICKS;
            w.step = 8;
        }
        return 0;
    case 8:
        card_show_zone_counts(state, screen);
        w.timer -= card_ticks();
        if (w.timer <= 0) {
            w.step = 9;
            screen->card_screen_panel_out(screen, side);
            state->view_request = state->next_view;
        }
        return 0;
    case 9:
        if (panel.state == CARD_PANEL_IDLE && state->view_state == 0) w.step = 10;
        return 0;
    default: return 1;
    }
}

void card_recycle_discard_open(card_battle_state* state, card_screen*, int32_t side, int32_t) {
    card_action_work& w = state->work;
    w.timer = 0;
    w.words[WORD_PACE] = 0;
    w.words[WORD_CARD] = state->players[side].discard_count;
    w.words[WORD_DREW] = state->players[side].deck_remaining;
    w.step = 1;
}

int32_t card_recycle_discard_step(card_battle_state* state, card_screen* screen, int32_t side, int32_t) {
    card_action_work& w = state->work;
    if (w.step == 1) {
        w.timer += card_ticks();
        w.words[WORD_PACE] += card_ticks();
        if (w.words[WORD_PACE] >= CARD_COUNT_PACE) {
            if (w.words[WORD_CARD] < 1) {
                w.step = 2;
            } else {
                w.words[WORD_CARD]--;
                w.words[WORD_DREW]++;
                screen->card_screen_set_panel_value(screen, side, CARD_VALUE_DISCARD_COUNT, w.words[WORD_CARD]);
                screen->card_screen_set_panel_value(screen, side, CARD_VALUE_DECK_REMAINING, w.words[WORD_DREW]);
            }
            w.words[WORD_PACE] -= CARD_COUNT_PACE;
        }
        return 0;
    }
    if (side == 0) recycle_side0(state);
    else recycle_side1(state);
    return 1;
}
