// The card views: a view request starts a view, which lays its cards out and then brings them
// in or takes them away one after the other, a step every 4 ticks; the counters on the panels.
#include "src/cardgame/cardgame_8009DBE8.h"

#include <algorithm>

#include "runtime/core/game_sections.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_8009F998.h"
#include "src/main/records.h"

namespace {

enum : int32_t {
    LIST_X = 24,
    LIST_Y = 97,
    RECORD_SPACING = 41,
    STACK_X = 81,
    STACK_SPACING = 50,
    STACK_SPRITE = 12,
    STEP_PACE = 4,
    IN_FRAMES = 10,
    OUT_FRAMES = 5,
    SCALE_ONE = 4096,
    SIDE1_EFFECT = 2,
};

struct list_place {
    uint8_t side, list;
};
// List numbers 0 to 6 (0 is side 0's hand too).
GAME_DATA(cardgame) list_place card_view_lists[7] = {
    {0, CARD_LIST_HAND}, {1, CARD_LIST_DISCARD}, {1, CARD_LIST_DECK}, {1, CARD_LIST_HAND},
    {0, CARD_LIST_DISCARD}, {0, CARD_LIST_DECK}, {0, CARD_LIST_HAND},
};

int32_t fixed(int32_t pixels) { return pixels * CARD_POS_ONE; }

// The cards of a side's list and their number.
const int16_t* list_cards(const card_battle_player& p, int32_t list, int32_t& count) {
    switch (list) {
    case CARD_LIST_DISCARD: count = p.discard_count; return p.discard;
    case CARD_LIST_DECK: {
        // The undealt cards run from the deck position to the deck's end at most.
        int32_t position = p.deck_position >= 0 && p.deck_position < CARD_DECK_CARDS ? p.deck_position : (int32_t)CARD_DECK_CARDS;
        count = std::clamp<int32_t>(p.deck_remaining, 0, CARD_DECK_CARDS - position);
        return p.deck + (position < CARD_DECK_CARDS ? position : 0);
    }
    default: count = p.hand_count; return p.hand;
    }
}

// Sets the count, time and length of a list view.
void list_view_count(card_battle_state* state, int32_t count) {
    state->list_view[CARD_VIEW_COUNT] = count;
    state->list_view[CARD_VIEW_TIME] = 0;
    state->list_view[CARD_VIEW_LENGTH] = count * 4 + 10;
}

// Side 1's cards under the view flag: face down (the tally turns its records over one by one;
// the computer's hand is not shown to the player when it takes or draws cards).
void hide_side1_card(card_sprite& c) {
    c.effect = SIDE1_EFFECT;
    c.face = CARD_FACE_BACK;
}

int32_t larger_record_count(const card_battle_state* state) {
    return state->records[0].count > state->records[1].count ? state->records[0].count : state->records[1].count;
}

// Sprites that are to be brought in start edge-on.
void edge_on(card_screen* screen, int32_t first, int32_t n) {
    for (int32_t i = first; i < first + n; i++) screen->cards[i].scale_x = 0;
}

void zoom(card_screen* screen, int32_t sprite, bool in) {
    if (in) screen->card_screen_zoom_card(screen, sprite, IN_FRAMES, SCALE_ONE, SCALE_ONE);
    else screen->card_screen_zoom_card(screen, sprite, OUT_FRAMES, 0, SCALE_ONE);
}

void start_view(card_battle_state* state, card_screen* screen, int32_t request) {
    int32_t* lv = state->list_view;
    state->view_state = (uint8_t)request;
    state->next_view = (uint8_t)(request == 17 ? 6 : request == 18 ? 12 : request + 1);
    lv[CARD_VIEW_TIME] = 0;
    lv[CARD_VIEW_INDEX] = 0;
    switch (request) {
    case CARD_VIEW_SHOW:
        card_view_records(state, screen);
        card_show_dim_flags(state, screen);
        edge_on(screen, 0, CARD_RECORD_PLACES + CARD_STACK_ENTRIES);
        lv[CARD_VIEW_PACE] = STEP_PACE;
        lv[CARD_VIEW_LENGTH] = 8 * larger_record_count(state);
        return;
    case CARD_VIEW_HIDE:
        lv[CARD_VIEW_PACE] = STEP_PACE;
        lv[CARD_VIEW_LENGTH] = 5 * larger_record_count(state);
        return;
    case CARD_VIEW_STACK_SHOW:
        lv[CARD_VIEW_PACE] = STEP_PACE;
        lv[CARD_VIEW_LENGTH] = 10 * state->choice.depth;
        return;
    case CARD_VIEW_STACK_HIDE:
        lv[CARD_VIEW_PACE] = STEP_PACE;
        lv[CARD_VIEW_LENGTH] = 5 * state->choice.depth + 22;
        return;
    case 17:
    case 18:
        card_list_view(state, screen, request - 17, CARD_LIST_HAND);
        state->view_state = 0;
        return;
    default: break;
    }
    const list_place& place = card_view_lists[6 - (request - 5) / 2];
    if (request % 2) {
        card_list_view(state, screen, place.side, place.list);
        int32_t count = lv[CARD_VIEW_COUNT];
        edge_on(screen, 0, count > 0 ? count : 1);
        return;
    }
    cardgame_8009DF68(state, place.side, place.list);
    lv[CARD_VIEW_PACE] = 0;
}

// Step i of the running view.
void view_step(card_battle_state* state, card_screen* screen, int32_t i) {
    int32_t view = state->view_state;
    int32_t depth = state->choice.depth;
    switch (view) {
    case CARD_VIEW_SHOW:
    case CARD_VIEW_HIDE:
        for (int32_t side = 0; side < CARD_SIDES; side++)
            if (i < state->records[side].count && i < CARD_RECORDS_PER_SIDE)
                zoom(screen, side * CARD_RECORDS_PER_SIDE + i, view == CARD_VIEW_SHOW);
        return;
    case CARD_VIEW_STACK_SHOW:
        if (i < depth) zoom(screen, STACK_SPRITE + i, true);
        if (i >= 1 && i - 1 < depth) screen->card_screen_show_badge(screen, i - 1, state->stack[i - 1].side);
        return;
    case CARD_VIEW_STACK_HIDE:
        if (i >= depth) return;
        zoom(screen, STACK_SPRITE + i, false);
        // The entry's badge goes with its card, as the stack view brings them in together.
        if (screen->badges[i].state != CARD_RECORD_IDLE) screen->card_screen_hide_badge(screen, i);
        return;
    default: {
        int32_t count = state->list_view[CARD_VIEW_COUNT];
        if (i < (count > 0 ? count : 1) && i < CARD_SCREEN_CARDS) zoom(screen, i, view % 2 == 1);
        return;
    }
    }
}

} // namespace

void cardgame_8009DF68(card_battle_state* state, int32_t side, int32_t list) {
    int32_t count = 0;
    list_cards(state->players[side], list, count);
    list_view_count(state, count);
}

GAME_DATA(cardgame) int16_t card_record_rows[2][CARD_SIDES] = {{144, 50}, {156, 38}};

void card_list_view(card_battle_state* state, card_screen* screen, int32_t side, int32_t list) {
    int32_t count = 0;
    const int16_t* cards = list_cards(state->players[side], list, count);
    if (count > CARD_SCREEN_CARDS) count = CARD_SCREEN_CARDS;
    list_view_count(state, count);
    state->list_view[CARD_VIEW_INDEX] = 0;
    state->list_view[CARD_VIEW_PACE] = 0;
    for (int32_t i = 0; i < count; i++) {
        screen->card_screen_init_card(screen, i, fixed(LIST_X) + screen->card_screen_hand_offset(screen, count, i), fixed(LIST_Y));
        screen->card_screen_set_card_picture(screen, i, cards[i]);
        if (side == 1 && state->view_flag) hide_side1_card(screen->cards[i]);
    }
    if (count == 0) {
        // An empty list shows nothing: its one sprite has no face.
        screen->card_screen_init_card(screen, 0, fixed(LIST_X), fixed(LIST_Y));
        screen->cards[0].face = CARD_FACE_NONE;
    }
    for (int32_t i = count > 0 ? count : 1; i < CARD_SCREEN_CARDS; i++) screen->card_screen_clear_card(screen, i);
    // Changed from the console, which copied the dim flags to the sprites only for the table's
    // records: the list choosers set them per list position so that what may not be taken shows
    // dimmed, and without the copy every card of a list showed lit.
    card_show_dim_flags(state, screen);
    state->view_flag = 0;
}

void card_view_records(card_battle_state* state, card_screen* screen) {
    int32_t depth = state->choice.depth;
    if (depth > CARD_STACK_ENTRIES) depth = CARD_STACK_ENTRIES;
    for (int32_t side = 0; side < CARD_SIDES; side++) {
        const card_side_records& rs = state->records[side];
        int32_t y = card_record_rows[main_screen_pos ? 1 : 0][side];
        for (int32_t k = 0; k < rs.count && k < CARD_RECORDS_PER_SIDE; k++) {
            int32_t place = side * CARD_RECORDS_PER_SIDE + k;
            const card_play_record& r = rs.records[k];
            screen->card_screen_init_card(screen, place, fixed(CARD_RECORD_X + RECORD_SPACING * k), fixed(y));
            screen->card_screen_set_card_picture(screen, place, r.slot);
            card_sprite& c = screen->cards[place];
            c.left_number = (uint8_t)r.first_value;
            c.right_number = (uint8_t)r.second_value;
            for (int32_t level = 0; level < depth; level++)
                c.icons[level] = card_entry_targets(state, screen, state->stack[level], place) ? 1 : 0;
            if (side == 1 && state->view_flag) hide_side1_card(c);
        }
    }
    for (int32_t k = 0; k < depth; k++) {
        int32_t sprite = STACK_SPRITE + k;
        screen->card_screen_init_card(screen, sprite, fixed(STACK_X + STACK_SPACING * k), fixed(LIST_Y));
        screen->card_screen_set_card_picture(screen, sprite, state->stack[k].slot);
        screen->cards[sprite].overlay = (uint8_t)(k + 1);
        // An entry that the card above it answers (its link word) keeps that card's marker,
        // which the answering card's presentation gave it.
        if (k + 1 < depth && state->stack[k].link != 0) screen->cards[sprite].icons[k + 1] = 1;
    }
    state->view_flag = 0;
}

void card_view_step(card_battle_state* state, card_screen* screen) {
    if (state->view_request != 0) {
        int32_t request = state->view_request;
        state->view_request = 0;
        if (request <= CARD_VIEW_LAST) start_view(state, screen, request);
    }
    if (state->view_state == 0) return;
    int32_t* lv = state->list_view;
    while (lv[CARD_VIEW_PACE] > STEP_PACE - 1) {
        view_step(state, screen, lv[CARD_VIEW_INDEX]);
        lv[CARD_VIEW_INDEX]++;
        lv[CARD_VIEW_PACE] -= STEP_PACE;
    }
    int32_t ticks = card_ticks();
    lv[CARD_VIEW_TIME] += ticks;
    lv[CARD_VIEW_PACE] += ticks;
    if (lv[CARD_VIEW_TIME] < lv[CARD_VIEW_LENGTH]) return;
    if (state->view_state == CARD_VIEW_SHOW) state->view_request = CARD_VIEW_STACK_SHOW;
    else if (state->view_state == CARD_VIEW_HIDE) state->view_request = CARD_VIEW_STACK_HIDE;
    else state->view_state = 0;
}

void card_show_dim_flags(const card_battle_state* state, card_screen* screen) {
    for (int32_t i = 0; i < CARD_DIM_FLAGS; i++) screen->cards[i].mark = state->dim_flags[i];
}

void card_show_counters(card_battle_state* state, card_screen* screen) {
    for (int32_t side = 0; side < CARD_SIDES; side++) {
        const card_battle_player& p = state->players[side];
        for (int32_t k = 0; k < CARD_COUNTERS; k++) screen->card_screen_set_panel_value(screen, side, k, p.counters[k]);
        screen->card_screen_set_panel_value(screen, side, 5, p.deck_remaining);
        screen->card_screen_set_panel_value(screen, side, 6, p.hand_count);
        screen->card_screen_set_panel_value(screen, side, 7, p.discard_count);
        screen->card_screen_set_panel_value(screen, side, 8, p.first_total);
        screen->card_screen_set_panel_value(screen, side, 9, p.second_total);
    }
}
