// The deal of a bout and the presentation of a played card. The deal first ends the match when a
// deck has run short, else deals six cards to each side, shows them, adds the counter points of
// the dealt cards and clears them from the table view. A presented card (the player's, already
// shown large, or the computer's, shown with its card detail until a button) lights up its
// targets and flies to its place in the play-stack row.
#include <algorithm>

#include "runtime/core/game_sections.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/cardgame/cardgame_800860D4.h"
#include "src/cardgame/cardgame_8008D854.h"
#include "src/cardgame/cardgame_8008E5B0.h"
#include "src/main/draw_objects.h"
#include "src/main/sound.h"

namespace {

enum : int32_t {
    DEALT = 6,
    SHORT_DECK = 5,
    // Positions hold 256 units to the pixel: 0x14800 / 256 = 328.
    DEAL_START_X = 0x14800, // 328 px right of the row place, off-screen
    DEAL_FRAMES = 20,
    DEAL_PACE = 7,
    FOLD_PACE = 3,
    FOLD_FRAMES = 5,
    LOST_MESSAGE = 33,
    WON_MESSAGE = 34,
    LOST_MARKS = 0x1000,
    WON_MARKS = 0x2000,
    PANEL_DECK_REMAINING = 5,
    PANEL_HAND_COUNT = 6,
    LARGE_CARD = 15,
    // 0xE500 and 0x6100 are 229 and 97 pixels. The height equals that of the play-stack places, so
    // the flight to the stack row is purely sideways.
    LARGE_X = 0xE500,
    LARGE_Y = 0x6100,
    SHOW_ZOOM_FRAMES = 8,
    TO_STACK_FRAMES = 10,
    STACK_SPRITE = 12,
    // Sprites 0 to 14: the twelve row places and the three stack places. The large card, sprite
    // 15, lies just past them and is never treated as a target.
    MARKED_SPRITES = 15,
    HIGHLIGHT_SPRITES = 12,
    DETAIL_TICKS = 20,
    GLOW_AT = 12,
    FOLD_AFTER = 20,
    OPEN_AT = 7,
    LAND_AFTER = 10,
    // Indexes into the shared work words. The two deck counts must stay next to each other,
    // because the deal step reaches them as WORD_DECK0 + side.
    WORD_CARD = 0,
    WORD_DECK0 = 1,
    WORD_DECK1 = 2,
    WORD_PACE = 3,
};
enum : uint32_t { SOUND_VICTORY = 0x6004001E };
// Left in selection_result as the outcome of the deal. It also decides whether step 10 ends the
// action or goes on to the reward banner.
enum : int32_t { DEAL_GOES_ON = 0, DEAL_PLAYER_LOST = 1, DEAL_PLAYER_WON = 2 };
enum : uint8_t { HIGHLIGHT_BLINK = 1 };

struct stack_place {
    int32_t x, y;
};
// The play-stack places by depth.
GAME_DATA(cardgame) stack_place card_stack_places[CARD_STACK_ENTRIES] = {
    {81 * CARD_POS_ONE, 97 * CARD_POS_ONE}, {131 * CARD_POS_ONE, 97 * CARD_POS_ONE}, {181 * CARD_POS_ONE, 97 * CARD_POS_ONE}};

// Side 0 uses sprites 0 to 5 and side 1 uses 6 to 11; card 2 of side 1 is sprite 8.
int32_t deal_sprite(int32_t side, int32_t k) { return side * DEALT + k; }

// The deck count words are left alone; only the timer, the card index and the pace remainder start
// again.
void clear_pace(card_action_work& w) {
    w.timer = 0;
    w.words[WORD_CARD] = 0;
    w.words[WORD_PACE] = 0;
}

// The pending step starts with its opening.
void take_pending(card_battle_state* state, card_screen* screen) {
    // A step asks for its successor through pending_step, and the next call takes it here before
    // running the step's body. Openings such as dealing or showing a banner therefore run once,
    // while the body runs on every call. Zero means no request, so step 0 cannot be asked for.
    // Steps 8, 10 and 12 have no opening.
    card_action_work& w = state->work;
    uint8_t pending = w.pending_step;
    if (pending == 0) return;
    w.step = pending;
    w.pending_step = 0;
    switch (pending) {
    case 1: screen->card_screen_panels_in(screen); break;
    case 2: card_deal_six(state, screen); break;
    case 3:
    case 4: clear_pace(w); break;
    case 5:
        clear_pace(w);
        screen->card_screen_panels_out(screen);
        break;
    case 6:
        screen->card_screen_set_marks(screen, LOST_MARKS);
        screen->card_screen_show_banner(screen, LOST_MESSAGE, 0, 1, 1);
        w.selection_result = DEAL_PLAYER_LOST;
        break;
    case 7:
        sound_module.sound_play(SOUND_VICTORY);
        screen->card_screen_set_marks(screen, WON_MARKS);
        screen->card_screen_show_banner(screen, WON_MESSAGE, 0, 1, 1);
        w.selection_result = DEAL_PLAYER_WON;
        break;
    case 9:
        clear_pace(w);
        screen->card_screen_panels_out(screen);
        screen->card_screen_hide_banner(screen);
        break;
    case 11: screen->card_screen_show_banner(screen, state->reward_item, 0, 0, 3); break;
    default: break;
    }
}

// One card pair (k, k + 6) every pace ticks while k is at most 5: → the k to handle, or -1.
int32_t paced_card(card_action_work& w, int32_t pace) {
    // The remainder is kept, so uneven tick counts do not slow the rhythm. With pace 7 and 2 ticks
    // a call, the sum reaches 8 on the fourth call: one card is due and 1 tick carries over. At
    // most one card is handed out per call.
    w.words[WORD_PACE] += card_ticks();
    if (w.words[WORD_PACE] < pace) return -1;
    w.words[WORD_PACE] -= pace;
    // The index is raised as it is handed out, so afterwards WORD_CARD equals the number of cards
    // handled. After k = 5 the answer stays -1 and the step merely waits for its timer.
    return w.words[WORD_CARD] < DEALT ? w.words[WORD_CARD]++ : -1;
}

// The depth is clamped so that it cannot index outside the table of places.
int32_t stack_x(int32_t depth) { return card_stack_places[std::clamp<int32_t>(depth, 0, CARD_STACK_ENTRIES - 1)].x; }
int32_t stack_y(int32_t depth) { return card_stack_places[std::clamp<int32_t>(depth, 0, CARD_STACK_ENTRIES - 1)].y; }

void open_large_card(card_screen* screen, int32_t slot) {
    screen->card_screen_init_card(screen, LARGE_CARD, LARGE_X, LARGE_Y);
    screen->card_screen_set_card_picture(screen, LARGE_CARD, slot);
    // The width starts at 0, so the zoom unfolds the card sideways to full size.
    screen->cards[LARGE_CARD].scale_x = 0;
    screen->card_screen_zoom_card(screen, LARGE_CARD, SHOW_ZOOM_FRAMES, DRAW_SCALE_ONE, DRAW_SCALE_ONE);
}

// The pending stack entry (at the depth), none past the stack.
const card_stack_entry* pending_entry(const card_battle_state* state) {
    // The choice depth is the index of the entry being presented. Callers must handle a null
    // result when it lies outside the stack.
    int8_t depth = state->choice.depth;
    return depth >= 0 && depth < CARD_STACK_ENTRIES ? &state->stack[depth] : nullptr;
}

} // namespace

void card_deal_open(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    for (int32_t side = 0; side < CARD_SIDES; side++) {
        card_battle_player& p = state->players[side];
        // The deal appends to the hand, so it has to start empty: the point step later reads the
        // dealt cards as hand[0] to hand[5].
        p.hand_count = 0;
        screen->card_screen_set_panel_value(screen, side, PANEL_HAND_COUNT, p.hand_count);
        screen->card_screen_set_panel_value(screen, side, PANEL_DECK_REMAINING, p.deck_remaining);
    }
    // Only a request is made here; the first call of card_deal_step brings the panels in.
    state->work.pending_step = 1;
    state->work.selection_result = DEAL_GOES_ON;
}

// Moves the cards from deck to hand at once, while the screen catches up pair by pair in step 2.
// The words keep the counts from before the deal for display: with 30 cards left, deck_remaining
// drops to 24 immediately, but the panel counts 29, 28 and so on down to 24.
void card_deal_six(card_battle_state* state, card_screen* screen) {
    card_action_work& w = state->work;
    w.timer = 0;
    w.words[WORD_CARD] = 0;
    w.words[WORD_DECK0] = state->players[0].deck_remaining;
    w.words[WORD_DECK1] = state->players[1].deck_remaining;
    w.words[WORD_PACE] = 0;
    for (int32_t side = 0; side < CARD_SIDES; side++) {
        card_battle_player& p = state->players[side];
        // The deal runs only with more than five cards left, so the six cards are in the deck.
        for (int32_t k = 0; k < DEALT && p.deck_position + k < CARD_DECK_CARDS; k++) {
            p.hand[p.hand_count++] = p.deck[p.deck_position + k];
            int32_t sprite = deal_sprite(side, k);
            screen->card_screen_init_card(screen, sprite, card_record_place_x(k) + DEAL_START_X, card_record_place_y(side));
            screen->card_screen_set_card_picture(screen, sprite, p.deck[p.deck_position + k]);
            card_sprite& c = screen->cards[sprite];
            c.face = CARD_FACE_BACK;
            // The cards wait off-screen, face down and at zero size; step 2 moves and scales them
            // together.
            c.scale_x = c.scale_y = 0;
        }
        p.deck_position = (int16_t)(p.deck_position + DEALT);
        p.deck_remaining = (int16_t)(p.deck_remaining - DEALT);
    }
}

int32_t card_deal_step(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    card_action_work& w = state->work;
    take_pending(state, screen);
    switch (w.step) {
    case 1:
        if (screen->panels[0].state != CARD_PANEL_AT_REST) return 0;
        // Five cards or fewer cannot fill a deal of six, while exactly six still can and leave 0.
        // Side 0 is tested first, so when both decks are short the player loses.
        if (state->players[0].deck_remaining <= SHORT_DECK) w.pending_step = 6;
        else if (state->players[1].deck_remaining <= SHORT_DECK) w.pending_step = 7;
        else w.pending_step = 2;
        return 0;
    case 2: {
        w.timer += card_ticks();
        int32_t k = paced_card(w, DEAL_PACE);
        if (k >= 0) {
            for (int32_t side = 0; side < CARD_SIDES; side++) {
                int32_t sprite = deal_sprite(side, k);
                screen->card_screen_move_card(screen, sprite, DEAL_FRAMES, card_record_place_x(k), card_record_place_y(side));
                screen->card_screen_scale_card(screen, sprite, DRAW_SCALE_ONE, DRAW_SCALE_ONE);
            }
            w.words[WORD_DECK0]--;
            w.words[WORD_DECK1]--;
            for (int32_t side = 0; side < CARD_SIDES; side++) {
                // WORD_CARD was already raised by paced_card, so it is the count of cards dealt so
                // far: 1 for k = 0.
                screen->card_screen_set_panel_value(screen, side, PANEL_HAND_COUNT, w.words[WORD_CARD]);
                screen->card_screen_set_panel_value(screen, side, PANEL_DECK_REMAINING, w.words[WORD_DECK0 + side]);
            }
        }
        // The sixth pair starts at about tick 42, and the rest of the time lets its 20-frame move
        // play out. The limits of the following steps likewise leave time after their last card.
        if (w.timer > 60) w.pending_step = 3;
        return 0;
    }
    case 3: {
        w.timer += card_ticks();
        int32_t k = paced_card(w, DEAL_PACE);
        // Only side 0's cards are turned over; side 1's stay face down.
        if (k >= 0) screen->card_screen_flip_card(screen, deal_sprite(0, k));
        if (w.timer > 65) w.pending_step = 4;
        return 0;
    }
    case 4: {
        w.timer += card_ticks();
        int32_t k = paced_card(w, DEAL_PACE);
        // When no card is due, k is -1 and the loop does not run. Both sides score their points,
        // and a card glows only when card_add_category_point reports one.
        for (int32_t side = 0; k >= 0 && side < CARD_SIDES; side++)
            if (card_add_category_point(state, screen, side, state->players[side].hand[k]))
                screen->card_screen_glow_card(screen, deal_sprite(side, k));
        if (w.timer > 80) w.pending_step = 5;
        return 0;
    }
    case 5: {
        w.timer += card_ticks();
        int32_t k = paced_card(w, FOLD_PACE);
        // Folding brings the width to 0 and keeps the height.
        for (int32_t side = 0; k >= 0 && side < CARD_SIDES; side++)
            screen->card_screen_zoom_card(screen, deal_sprite(side, k), FOLD_FRAMES, 0, DRAW_SCALE_ONE);
        if (w.timer > 40) w.pending_step = 10;
        return 0;
    }
    case 6:
    case 7:
        if (screen->banner.state == CARD_RECORD_OPEN) w.pending_step = 8;
        return 0;
    case 8:
        if (card_confirm_or_cancel()) w.pending_step = 9;
        return 0;
    case 9:
        // Both the banner and the panel must have gone before the action may end or the reward
        // banner may open.
        if (screen->banner.state == CARD_RECORD_IDLE && screen->panels[0].state == CARD_PANEL_IDLE) w.pending_step = 10;
        return 0;
    case 10:
        // A normal deal and a lost match end here; only a win goes on to the reward.
        if (w.selection_result != DEAL_PLAYER_WON) return 1;
        w.pending_step = 11;
        return 0;
    case 11:
        if (screen->banner.state == CARD_RECORD_OPEN) w.pending_step = 12;
        return 0;
    case 12: return card_confirm_or_cancel() ? 1 : 0;
    default: return 0;
    }
}

// Picks one of three starts. With the panels already in, variant 0 sends the large card straight
// to the stack, and any other variant opens it and shows its detail first. With the panels idle,
// the view is brought in first and step 1 waits for it; both variants then skip the detail.
void card_show_open(card_battle_state* state, card_screen* screen, int32_t variant, int32_t) {
    card_action_work& w = state->work;
    const card_stack_entry* entry = pending_entry(state);
    int32_t slot = entry ? entry->slot : 0;
    int32_t depth = state->choice.depth;
    if (screen->panels[0].state != CARD_PANEL_IDLE) {
        if (variant == 0) {
            screen->card_screen_move_card(screen, LARGE_CARD, TO_STACK_FRAMES, stack_x(depth), stack_y(depth));
            w.step = 5;
            w.timer = 0;
        } else {
            open_large_card(screen, slot);
            w.step = 2;
            w.timer = 0;
            w.words[WORD_CARD] = 0;
        }
    } else {
        screen->card_screen_panels_reset(screen);
        w.selection_result = 0;
        open_large_card(screen, slot);
        screen->card_screen_panels_in(screen);
        state->dim_request = CARD_DIM_CLEAR;
        state->dim_flags[LARGE_CARD] = 0;
        // The marks choose which sprites glow and receive a marker. Other variants keep the marks
        // set before this call.
        if (variant == 0)
            for (int32_t i = 0; i < MARKED_SPRITES; i++) w.marks[i] = 0;
        state->view_request = CARD_VIEW_SHOW;
        w.step = 1;
    }
    // These are the marks shown on the screen, not the work marks, which must survive for steps 5
    // and 6.
    screen->card_screen_clear_marks(screen);
    for (int32_t i = 0; i < MARKED_SPRITES; i++) screen->cards[i].mark = 0;
}

int32_t card_show_step(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    card_action_work& w = state->work;
    // Clamped because it indexes icons and stack sprites below. The entry is looked up with the
    // unclamped depth and may be null.
    int32_t depth = std::clamp<int32_t>(state->choice.depth, 0, CARD_STACK_ENTRIES - 1);
    const card_stack_entry* entry = pending_entry(state);
    switch (w.step) {
    case 1:
        if (screen->panels[0].state == CARD_PANEL_AT_REST && state->view_state == 0) {
            screen->card_screen_move_card(screen, LARGE_CARD, TO_STACK_FRAMES, stack_x(depth), stack_y(depth));
            w.step = 5;
            w.timer = 0;
        }
        return 0;
    case 2:
        w.timer += card_ticks();
        cardgame_80086A18(screen);
        // The returned value is stored and handed back on the next call, together with the running
        // timer.
        w.words[WORD_CARD] = cardgame_800860D4(state, screen, CARD_ROW_LIST, 0, w.timer, w.words[WORD_CARD]);
        if (w.timer > DETAIL_TICKS) {
            w.timer = 0;
            w.step = 3;
        }
        return 0;
    case 3: {
        // The number shown counts from 1: index 0 shows as 1, and a missing entry gives -1 + 1 =
        // 0.
        int32_t number = (entry ? card_slot_index(state, entry->slot) : -1) + 1;
        screen->popups[CARD_POPUP_NUMBER].value = number;
        screen->popups[CARD_POPUP_VALUES].value = number;
        screen->popups[CARD_POPUP_VALUES].flag = 0;
        if (card_confirm_or_cancel()) w.step = 4;
        return 0;
    }
    case 4:
        screen->card_screen_move_card(screen, LARGE_CARD, TO_STACK_FRAMES, stack_x(depth), stack_y(depth));
        for (int32_t p : {CARD_POPUP_VALUES, CARD_POPUP_COST, CARD_POPUP_NUMBER, CARD_POPUP_ICON})
            screen->card_screen_hide_popup(screen, p);
        w.step = 5;
        w.timer = 0;
        return 0;
    case 5:
        w.timer += card_ticks();
        // The flight takes 10 frames, so the glow at 12 ticks comes after the landing.
        if (w.timer >= GLOW_AT) {
            w.timer = 0;
            w.step = 6;
            screen->card_screen_glow_card(screen, LARGE_CARD);
            for (int32_t i = 0; i < MARKED_SPRITES; i++)
                if (w.marks[i]) screen->card_screen_glow_card(screen, i);
        }
        return 0;
    case 6:
        w.timer += card_ticks();
        if (w.timer > FOLD_AFTER) {
            w.step = 7;
            w.timer = 0;
            screen->card_screen_zoom_card(screen, LARGE_CARD, FOLD_FRAMES, 0, DRAW_SCALE_ONE);
            // Each target gets the marker belonging to this stack depth as the large card folds.
            for (int32_t i = 0; i < MARKED_SPRITES; i++)
                if (w.marks[i]) screen->cards[i].icons[depth] = 1;
        }
        return 0;
    case 7:
        w.timer += card_ticks();
        // The 5-frame fold is over by now, so the overlay changes while the card has no width. It
        // is depth + 1: depth 0 gives overlay 1.
        if (w.timer >= OPEN_AT) {
            w.timer = 0;
            screen->cards[LARGE_CARD].overlay = (uint8_t)(depth + 1);
            screen->card_screen_zoom_card(screen, LARGE_CARD, SHOW_ZOOM_FRAMES, DRAW_SCALE_ONE, DRAW_SCALE_ONE);
            w.step = 8;
            screen->card_screen_show_badge(screen, depth, state->choice.chooser);
        }
        return 0;
    case 8:
        w.timer += card_ticks();
        if (w.timer > LAND_AFTER) {
            w.step = 9;
            w.timer = 0;
            // The finished card is copied to stack sprite 12 + depth, at most 14. The copy must
            // come before the clear, which frees the large sprite for the next card.
            screen->cards[STACK_SPRITE + depth] = screen->cards[LARGE_CARD];
            screen->card_screen_clear_card(screen, LARGE_CARD);
            // Only the blink bit is removed from the row sprites; their other highlight bits stay.
            for (int32_t i = 0; i < HIGHLIGHT_SPRITES; i++) screen->cards[i].highlight &= (uint8_t)~HIGHLIGHT_BLINK;
        }
        return 0;
    default: return 1;
    }
}
