// Single cards moved between a side's zones by the card scripts. Every move is shown: the card
// appears large or in the hand row, flies to its place, and the panel counts change.
#include "src/cardgame/cardgame_8008F0B4.h"

#include <algorithm>
#include <utility>

#include "runtime/core/game_sections.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/cardgame/cardgame_80085F38.h"
#include "src/cardgame/cardgame_8008D854.h"
#include "src/main/draw_objects.h"

namespace {

enum : int32_t {
    LARGE_CARD = 17,
    LARGE_X = 0xE500,
    LARGE_Y = 0x6100,
    ZOOM_FRAMES = 8,
    FLY_AT = 21,
    FLY_FRAMES = 10,
    DISCARD_DONE_AT = 46,
    ZONE_HAND = 0,
    ZONE_OWN_DECK = 3,
    ZONE_OWN_DISCARD = 4,
    WORD_HAND = 0,
    WORD_DISCARD = 1,
    WORD_PACE = 2,
    LAST_POSITION = CARD_DECK_CARDS - 1,
    DISCARD_GROW_LIMIT = CARD_DECK_CARDS - 1,
    VIEW_HAND_0 = 5,
    VIEW_HAND_1 = 11,
    VIEW_EMPTY_HAND_0 = 17,
};
enum : uint8_t { NEVER_AVAILABLE = 7 };

bool in_list(int32_t i) { return i >= 0 && i < CARD_DECK_CARDS; }

// A selection names a card only inside the zone's cards: a hand place below the hand count, a
// discard place below the discard count, or a deck place of the undealt part.
bool chosen_card(const card_battle_player& p, int32_t zone, int32_t at) {
    if (zone == ZONE_HAND) return at >= 0 && at < p.hand_count && at < CARD_HAND_SLOTS;
    if (zone == ZONE_OWN_DISCARD) return in_list(at) && at < p.discard_count;
    return in_list(at) && at >= p.deck_position;
}

// One higher, at most the limit: a value already at or past it becomes the limit.
void raise_limited(uint8_t& value, int32_t limit) { value = (uint8_t)std::min<int32_t>(value + 1, limit); }

// The list entries after position i move down by one over it.
void close_gap(int16_t* list, int16_t& count, int32_t i) {
    if (i < 0 || i >= count) return;
    for (int32_t k = i; k < count - 1; k++) list[k] = list[k + 1];
    count--;
}

} // namespace

GAME_DATA(cardgame) card_pile_place card_discard_piles[CARD_SIDES] = {{0x1400, 0x6F00}, {0x1400, 0x5600}};

void card_deck_remove(card_battle_state* state, int32_t side, int32_t k, uint8_t* marks) {
    card_battle_player& p = state->players[side];
    if (!in_list(k) || k < p.deck_position) return;
    for (int32_t i = k; i > p.deck_position; i--) {
        p.deck[i] = p.deck[i - 1];
        if (marks) marks[i] = marks[i - 1];
        if (side == 1) state->deck_order[i] = state->deck_order[i - 1];
    }
    if (marks) marks[p.deck_position] = 0;
    p.deck_position++;
    p.deck_remaining--;
    if (side == 1)
        for (int32_t i = 0; i < CARD_DECK_CARDS; i++) state->deck_order[i].position = (uint8_t)i;
}

// Made safe: the available end and the deck tail grew without a limit; past 40 the walks over
// the deck read beyond its entries, so they stop at 40. (A card discarded from the deck raises
// them only to 39, as the discard has always done.)
void card_deck_take(card_battle_state* state, int32_t side, int32_t k, uint8_t* marks) {
    if (side != 1 || !in_list(k) || k < state->available_end) {
        card_deck_remove(state, side, k, marks);
        return;
    }
    card_battle_player& p = state->players[1];
    if (state->deck_order[k].availability != NEVER_AVAILABLE) {
        std::swap(p.deck[k], p.deck[LAST_POSITION]);
        std::swap(state->deck_order[k], state->deck_order[LAST_POSITION]);
        if (marks) std::swap(marks[k], marks[LAST_POSITION]);
        k = LAST_POSITION;
    }
    card_deck_remove(state, 1, k, marks);
    raise_limited(state->available_end, CARD_DECK_CARDS);
    raise_limited(state->deck_tail, CARD_DECK_CARDS);
}

void card_show_zone_counts(card_battle_state* state, card_screen* screen) {
    for (int32_t side = 0; side < CARD_SIDES; side++) {
        const card_battle_player& p = state->players[side];
        screen->card_screen_set_panel_value(screen, side, CARD_VALUE_DECK_REMAINING, p.deck_remaining);
        screen->card_screen_set_panel_value(screen, side, CARD_VALUE_HAND_COUNT, p.hand_count);
        screen->card_screen_set_panel_value(screen, side, CARD_VALUE_DISCARD_COUNT, p.discard_count);
    }
}

void card_hand_view_in(card_battle_state* state, card_screen* screen, int32_t side, int32_t previous_count) {
    if (previous_count == 0) state->view_request = (uint8_t)(VIEW_EMPTY_HAND_0 + side);
    else state->view_request = side == 0 ? VIEW_HAND_0 : VIEW_HAND_1;
    if (side == 1) state->view_flag = 1;
    screen->card_screen_panel_in(screen, side);
    for (uint8_t& f : state->dim_flags) f = 0;
}

void card_discard_chosen_open(card_battle_state* state, card_screen* screen, int32_t side, int32_t zone) {
    card_action_work& w = state->work;
    const card_battle_player& p = state->players[side];
    screen->card_screen_init_card(screen, LARGE_CARD, LARGE_X, LARGE_Y);
    screen->cards[LARGE_CARD].scale_x = 0;
    int32_t at = w.selection_result;
    const int16_t* list = zone == ZONE_HAND ? p.hand : p.deck;
    w.mode = chosen_card(p, zone, at) ? list[at] : 0;
    screen->card_screen_set_card_picture(screen, LARGE_CARD, w.mode);
    screen->card_screen_zoom_card(screen, LARGE_CARD, ZOOM_FRAMES, DRAW_SCALE_ONE, DRAW_SCALE_ONE);
    w.step = 1;
    w.timer = 0;
}

int32_t card_discard_chosen_step(card_battle_state* state, card_screen* screen, int32_t side, int32_t zone) {
    card_action_work& w = state->work;
    card_battle_player& p = state->players[side];
    w.timer += card_ticks();
    switch (w.step) {
    case 1:
        if (w.timer >= FLY_AT) {
            const card_pile_place& pile = card_discard_piles[side];
            screen->card_screen_move_card(screen, LARGE_CARD, FLY_FRAMES, pile.x, pile.y);
            screen->card_screen_scale_card(screen, LARGE_CARD, 0, 0);
            w.step = 2;
        }
        return 0;
    case 2:
        if (!card_sprite_at_rest(screen, LARGE_CARD)) return 0;
        w.step = 3;
        w.timer = 0;
        // Made safe: nothing moves when no card was chosen (a selection outside the zone's cards),
        // nor when the discard list is full: the card stays where it was instead of being lost.
        if (!chosen_card(p, zone, w.selection_result) || !in_list(p.discard_count)) return 0;
        p.discard[p.discard_count++] = (int16_t)w.mode;
        if (zone == ZONE_HAND) {
            close_gap(p.hand, p.hand_count, w.selection_result);
            screen->card_screen_set_panel_value(screen, side, CARD_VALUE_HAND_COUNT, p.hand_count);
        } else {
            card_deck_remove(state, side, w.selection_result);
            if (side == 1) {
                raise_limited(state->available_end, DISCARD_GROW_LIMIT);
                raise_limited(state->deck_tail, DISCARD_GROW_LIMIT);
            }
            screen->card_screen_set_panel_value(screen, side, CARD_VALUE_DECK_REMAINING, p.deck_remaining);
        }
        screen->card_screen_set_panel_value(screen, side, CARD_VALUE_DISCARD_COUNT, p.discard_count);
        return 0;
    case 3:
        if (w.timer >= DISCARD_DONE_AT) w.step = 4;
        return 0;
    default: return 1;
    }
}

void card_take_chosen_open(card_battle_state* state, card_screen* screen, int32_t side, int32_t zone) {
    card_action_work& w = state->work;
    card_battle_player& p = state->players[side];
    int32_t n = p.hand_count;
    w.mode = n;
    int32_t at = w.selection_result;
    const int16_t* list = zone == ZONE_OWN_DECK ? p.deck : p.discard;
    // Made safe: the hand holds 40 cards; a hand move never writes past them, and a selection
    // outside the zone's cards brings no card.
    if (chosen_card(p, zone, at) && n >= 0 && n < CARD_HAND_SLOTS) {
        p.hand[n] = list[at];
        p.hand_count = (int16_t)(n + 1);
    }
    card_hand_view_in(state, screen, side, n);
    w.step = 1;
}

int32_t card_take_chosen_step(card_battle_state* state, card_screen* screen, int32_t side, int32_t zone) {
    card_action_work& w = state->work;
    card_battle_player& p = state->players[side];
    int32_t h = p.hand_count;
    int32_t c = h - 1;
    const card_panel& panel = screen->panels[side];
    switch (w.step) {
    case 1:
        if (h == w.mode || c < 0 || c >= CARD_SCREEN_CARDS) { // no card came into the hand
            w.step = 4;
            w.timer = CARD_SETTLE_TICKS;
            return 0;
        }
        screen->cards[c].x = CARD_OFF_SCREEN_X;
        if (panel.state == CARD_PANEL_AT_REST && state->view_state == 0) {
            screen->cards[c].scale_x = DRAW_SCALE_ONE;
            screen->card_screen_move_card(screen, c, CARD_HAND_FLY_FRAMES,
                                          CARD_HAND_X + screen->card_screen_hand_offset(screen, h, c), CARD_HAND_Y);
            w.step = 2;
        }
        return 0;
    case 2: {
        if (!card_sprite_at_rest(screen, c)) return 0;
        int16_t card = p.hand[c];
        if (zone == ZONE_OWN_DISCARD) {
            close_gap(p.discard, p.discard_count, w.selection_result);
            w.step = 4;
            w.timer = CARD_SETTLE_TICKS;
        } else {
            card_deck_take(state, side, w.selection_result);
            int32_t category = card_slot_data_byte(state, card, CARD_DATA_CATEGORY);
            if (category < 1 || category > CARD_COUNTERS) {
                w.step = 4;
                w.timer = CARD_SETTLE_TICKS;
            } else {
                w.step = 3;
                screen->card_screen_glow_card(screen, c);
            }
        }
        card_show_zone_counts(state, screen);
        return 0;
    }
    case 3:
        if (card_sprite_at_rest(screen, c)) {
            w.step = 4;
            w.timer = CARD_SETTLE_TICKS;
            card_add_category_point(state, screen, side, p.hand[c]);
        }
        return 0;
    case 4:
        w.timer -= card_ticks();
        if (w.timer <= 0) {
            w.step = 5;
            screen->card_screen_panel_out(screen, side);
            state->view_request = state->next_view;
        }
        return 0;
    case 5:
        if (panel.state == CARD_PANEL_IDLE && state->view_state == 0) w.step = 6;
        return 0;
    default: return 1;
    }
}

void card_discard_hand_open(card_battle_state* state, card_screen*, int32_t side, int32_t) {
    card_action_work& w = state->work;
    w.step = 1;
    w.timer = 0;
    w.words[WORD_HAND] = state->players[side].hand_count;
    w.words[WORD_DISCARD] = state->players[side].discard_count;
    w.words[WORD_PACE] = 0;
}

int32_t card_discard_hand_step(card_battle_state* state, card_screen* screen, int32_t side, int32_t) {
    card_action_work& w = state->work;
    card_battle_player& p = state->players[side];
    if (w.step == 1) {
        w.timer += card_ticks();
        w.words[WORD_PACE] += card_ticks();
        if (w.words[WORD_PACE] >= CARD_COUNT_PACE) {
            if (w.words[WORD_HAND] < 1) {
                w.step = 2;
            } else {
                w.words[WORD_HAND]--;
                w.words[WORD_DISCARD]++;
            }
            screen->card_screen_set_panel_value(screen, side, CARD_VALUE_HAND_COUNT, w.words[WORD_HAND]);
            screen->card_screen_set_panel_value(screen, side, CARD_VALUE_DISCARD_COUNT, w.words[WORD_DISCARD]);
            w.words[WORD_PACE] -= CARD_COUNT_PACE;
        }
        return 0;
    }
    // Made safe: the discard list takes at most its 40 cards; the rest of the hand stays there.
    int32_t moved = 0;
    for (int32_t i = 0; i < p.hand_count && i < CARD_HAND_SLOTS && p.discard_count < CARD_DECK_CARDS; i++, moved++)
        p.discard[p.discard_count++] = p.hand[i];
    for (int32_t i = moved; i < p.hand_count; i++) p.hand[i - moved] = p.hand[i];
    p.hand_count = (int16_t)(p.hand_count - moved);
    return 1;
}
