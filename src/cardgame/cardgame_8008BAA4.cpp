// The card list choice: a side's hand, deck or discard list comes in as a row of cards, the cards
// that may not be chosen dimmed; the player moves a cursor along the row and confirms a card,
// which zooms; the row leaves and the chosen position is the selection result.
#include "src/cardgame/cardgame_8008BAA4.h"

#include "runtime/core/game_sections.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80085DE8.h"
#include "src/cardgame/cardgame_800860D4.h"
#include "src/cardgame/cardgame_80087DC8.h"
#include "src/cardgame/cardgame_8009DBE8.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"

namespace {

enum : int32_t {
    WORD_HOLD = 0,   // the zoom's hold count, cleared with the timer
    WORD_GROUP = 1,  // the row popups' next group
    WORD_LENGTH = 3, // the list's length
    ROW_X = 0x1800,
    ROW_Y = 0x6100,
    RAISED_Y = 0x5C00,
    SLIDE_FRAMES = 5,
    LARGE_CARD = 15,
    LARGE_CARD_FRAMES = 8,
    LARGE_CARD_AT = 2,
    SCALE_ONE = 0x1000,
    SORT_FLAGS = 2,      // the choice flags move with the cards
    SORT_FLAGS_1 = 3,    // and side 1's opponent deck order pairs
};
enum : uint32_t { SOUND_MOVE = 0x4001B, SOUND_CONFIRM = 0x4001C, SOUND_CANCEL = 0x800450BD };

// The caption shown above the row, kept for the list's popups.
GAME_BSS(cardgame) int32_t card_choice_caption;

int32_t caption_of(int32_t kind) {
    switch (kind) {
    case CARD_CHOICE_HAND_0: return 25;
    case CARD_CHOICE_DECK_0: return 26;
    case CARD_CHOICE_DISCARD_0: return 27;
    case CARD_CHOICE_DECK_1: return 29;
    default: return 28; // side 1's hand and discard list
    }
}

// Marks cleared and dim flags set for the list's positions; the rest of the opening.
void open_list(card_battle_state* state, card_screen* screen, int32_t kind, int32_t length) {
    card_action_work& w = state->work;
    if (length > CARD_LIST_POSITIONS) length = CARD_LIST_POSITIONS;
    if (length < 0) length = 0;
    w.mode = kind;
    w.words[WORD_LENGTH] = length;
    for (int32_t i = 0; i < length; i++) {
        w.marks[i] = 0;
        state->dim_flags[i] = w.choice_flags[i] ? 0 : 1;
    }
    w.pending_step = 1;
    cardgame_80086A18(screen);
    w.cursor = 0;
    w.selection_result = -1;
}

// The chosen list position as the rules read it.
void settle_choice(card_battle_state* state) {
    card_action_work& w = state->work;
    w.selection_result = w.cursor;
    if (w.words[WORD_LENGTH] == 0) w.selection_result = -1; // nothing was chosen
    else if (w.mode == CARD_CHOICE_DECK_0) {
        // The chosen card becomes side 0's next card, the rest of the deck shuffled after it.
        card_battle_player& p = state->players[0];
        int32_t at = p.deck_position + w.cursor;
        if (p.deck_position >= 0 && at < CARD_DECK_CARDS) {
            int16_t card = p.deck[p.deck_position];
            p.deck[p.deck_position] = p.deck[at];
            p.deck[at] = card;
        }
        w.selection_result = p.deck_position;
        state->funcs.shuffle(state, p.deck_position + 1, p.deck_remaining - 1);
    } else if (w.mode == CARD_CHOICE_DECK_1) {
        int32_t at = w.cursor + state->players[1].deck_position;
        if (at >= 0 && at < CARD_DECK_CARDS) w.selection_result = state->deck_order[at].position;
        cardgame_80085DE8(state);
    }
    if (w.selection_result >= 0 && w.selection_result < CARD_LIST_POSITIONS) w.marks[w.selection_result] = 1;
    state->current_action = 0;
    state->next_action = 0;
}

} // namespace

void card_choice_open(card_battle_state* state, card_screen* screen, int32_t side, int32_t which) {
    card_battle_player& p = state->players[side];
    switch (which) {
    case CARD_CHOICE_OF_HAND:
        open_list(state, screen, side == 0 ? CARD_CHOICE_HAND_0 : CARD_CHOICE_HAND_1, p.hand_count);
        return;
    case CARD_CHOICE_OF_DECK:
    case CARD_CHOICE_OF_DECK_0_SORTED: {
        int32_t range = CARD_DECK_CARDS << 16 | (uint16_t)p.deck_position;
        if (side == 0) state->funcs.sort(state, p.deck, range, SORT_FLAGS);
        else if (which == CARD_CHOICE_OF_DECK) state->funcs.sort(state, p.deck, range, SORT_FLAGS_1);
        open_list(state, screen, side == 0 ? CARD_CHOICE_DECK_0 : CARD_CHOICE_DECK_1, p.deck_remaining);
        return;
    }
    case CARD_CHOICE_OF_DISCARD:
        open_list(state, screen, side == 0 ? CARD_CHOICE_DISCARD_0 : CARD_CHOICE_DISCARD_1, p.discard_count);
        return;
    default: return;
    }
}

void card_choice_open_hand(card_battle_state* state, card_screen* screen, int32_t side, int32_t) {
    card_choice_open(state, screen, side, CARD_CHOICE_OF_HAND);
}

void card_choice_move_cursor(card_battle_state* state, card_screen* screen, int32_t step) {
    card_action_work& w = state->work;
    int32_t length = w.words[WORD_LENGTH];
    sound_module.sound_play(SOUND_MOVE);
    screen->card_screen_slide_card(screen, w.cursor, SLIDE_FRAMES, ROW_X + screen->card_screen_hand_offset(screen, length, w.cursor), ROW_Y);
    card_row_highlight(screen, w.cursor, false);
    w.cursor += step;
    screen->card_screen_slide_card(screen, w.cursor, SLIDE_FRAMES, ROW_X + screen->card_screen_hand_offset(screen, length, w.cursor), RAISED_Y);
    card_row_highlight(screen, w.cursor, true);
}

void card_choice_pad(card_battle_state* state, card_screen* screen) {
    card_action_work& w = state->work;
    card_row_highlight(screen, w.cursor, true);
    if (pad_action_moved(CARD_PAD_LEFT)) {
        if (w.cursor > 0) card_choice_move_cursor(state, screen, -1);
    } else if (pad_action_moved(CARD_PAD_RIGHT)) {
        if (w.cursor < w.words[WORD_LENGTH] - 1) card_choice_move_cursor(state, screen, 1);
    } else if (pad_action_pressed(CARD_PAD_CONFIRM)) {
        if (w.choice_flags[w.cursor]) w.pending_step = 3;
    }
    w.chooser = CARD_CHOICE_RUNNING;
}

int32_t card_choice_step(card_battle_state* state, card_screen* screen, int32_t mode, int32_t) {
    card_action_work& w = state->work;
    if (w.pending_step) {
        w.step = w.pending_step;
        w.pending_step = 0;
        switch (w.step) {
        case 1:
            state->view_request = (uint8_t)w.mode;
            card_choice_caption = caption_of(w.mode);
            if (mode == CARD_CHOICE_OWN_DECK) screen->card_screen_panel_in(screen, 0);
            w.selection_result = 0;
            w.selection_count = 0;
            w.words[WORD_GROUP] = 0;
            break;
        case 3: sound_module.sound_play(SOUND_CONFIRM); break;
        case 4:
            if (mode == CARD_CHOICE_CANCELLABLE) {
                screen->card_screen_zoom_card(screen, LARGE_CARD, LARGE_CARD_FRAMES, 0, SCALE_ONE);
                // Changed from the console, which left side 0's panel in: the hand's two lists
                // took the table's sprites, and only with the panel out does the played card's
                // presentation bring the panels and the table back.
                screen->card_screen_panel_out(screen, 0);
            }
            state->view_request = state->next_view;
            card_list_popups_hide(screen);
            break;
        default: break;
        }
        w.timer = 0;
        w.words[WORD_HOLD] = 0;
    }
    switch (w.step) {
    case 1:
        w.words[WORD_GROUP] = cardgame_800860D4(state, screen, CARD_ROW_LIST, card_choice_caption, w.timer, w.words[WORD_GROUP]);
        cardgame_80086A30(state, screen, CARD_PLACE_SIDE0);
        if (mode == CARD_CHOICE_CANCELLABLE && w.timer == LARGE_CARD_AT) {
            // The card being played shows at side 0's first play-record place.
            int32_t depth = state->choice.depth;
            int32_t y = card_record_rows[main_screen_pos ? 1 : 0][0];
            screen->card_screen_init_card(screen, LARGE_CARD, CARD_RECORD_X * (int32_t)CARD_POS_ONE, y * (int32_t)CARD_POS_ONE);
            if (depth >= 0 && depth < CARD_STACK_ENTRIES) screen->card_screen_set_card_picture(screen, LARGE_CARD, state->stack[depth].slot);
            screen->cards[LARGE_CARD].scale_x = 0;
            screen->card_screen_zoom_card(screen, LARGE_CARD, LARGE_CARD_FRAMES, SCALE_ONE, SCALE_ONE);
        }
        if (w.timer > 4 * state->list_view[CARD_VIEW_COUNT] + 14) {
            w.pending_step = 2;
            screen->card_screen_slide_card(screen, 0, SLIDE_FRAMES, ROW_X, RAISED_Y);
            card_row_highlight(screen, w.cursor, true);
        }
        w.timer++;
        return 0;
    case 2:
        card_choice_pad(state, screen);
        if (mode == CARD_CHOICE_CANCELLABLE && pad_action_pressed(CARD_PAD_CANCEL)) {
            sound_module.sound_play(SOUND_CANCEL);
            w.chooser = CARD_CHOICE_CANCELLED;
            w.pending_step = 4;
        } else if (w.words[WORD_LENGTH] == 0 && card_confirm_or_cancel()) {
            // An empty list has nothing to choose: it closes without a choice rather than wait
            // for a confirmation that no card can take. Where the list cannot be cancelled it
            // ends as a confirmed list without a card (selection result -1), the only ending the
            // scripts read there.
            sound_module.sound_play(SOUND_CANCEL);
            w.chooser = mode == CARD_CHOICE_CANCELLABLE ? CARD_CHOICE_CANCELLED : CARD_CHOICE_CHOSEN;
            w.pending_step = 4;
            if (mode == CARD_CHOICE_OWN_DECK) screen->card_screen_panel_out(screen, 0);
        }
        cardgame_80086A30(state, screen, CARD_PLACE_SIDE0);
        return 0;
    case 3:
        if (cardgame_80087DC8(state, screen)) {
            w.chooser = CARD_CHOICE_CHOSEN;
            w.pending_step = 4;
            if (mode == CARD_CHOICE_OWN_DECK) screen->card_screen_panel_out(screen, 0);
        }
        cardgame_80086A30(state, screen, CARD_PLACE_SIDE0);
        return 0;
    case 4: {
        bool done = w.timer > 4 * w.words[WORD_LENGTH] + 5;
        w.timer++;
        if (!done) return 0;
        settle_choice(state);
        return w.chooser;
    }
    default: return 0;
    }
}
