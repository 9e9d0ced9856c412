// The card list (actions 153 to 156): a side's cards in a row, one of them chosen (153), up to
// six marked and paid for and confirmed (154), or browsed (155, 156), with the card detail
// beside the cursor and the battle menu reachable in between.
#include <initializer_list>

#include "src/cardgame/cardgame_80086D78.h"

#include "runtime/core/game_sections.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/cardgame/cardgame_80085F38.h"
#include "src/cardgame/cardgame_800860D4.h"
#include "src/cardgame/cardgame_80087DC8.h"
#include "src/cardgame/cardgame_8009DBE8.h"
#include "src/main/pad.h"
#include "src/main/sound.h"

namespace {

// Code 155 has no name here because it is what the tests on the action leave over: it browses,
// with message 25.
enum : int32_t { CHOOSE_ONE = 153, MARK = 154, BROWSE_DISCARD = 156 };
enum : int32_t {
    MARKS_MAX = 6,
    ROW_X = 0x1800,
    REST_Y = 0x6100,
    RAISED_Y = 0x5C00,
    SLIDE_FRAMES = 5,
    MESSAGE_CHOOSE = 25,
    MESSAGE_SIDE1 = 28,
    MESSAGE_DISCARD = 27,
    CONFIRM_MESSAGE = 15,
    CONFIRM_STYLE = 1,
    CONFIRM_LAYOUT = 2,
    VIEW_SIDE0_HAND = 5,
    VIEW_SIDE1_HAND = 11,
    ZOOM_UP = 5120,
    ZOOM_FRAMES = 6,
    MENU_WAIT_CALLS = 10,
    ALL_GROUPS_AFTER = 9,
    MESSAGE_Y = 66,
};
enum : uint8_t {
    STEP_OPENING = 1,
    STEP_CHOOSING = 3,
    STEP_MARKED = 4,
    STEP_ZOOM = 5,
    STEP_CONFIRM = 6,
    STEP_ASKED = 7,
    STEP_ACCEPTED = 8,
    STEP_REFUSED = 9,
    STEP_BROWSE_CLOSING = 10,
    STEP_TO_MENU = 11,
    STEP_MENU_WAIT = 12,
    STEP_FROM_MENU = 13,
    STEP_CLOSING = 14,
};
enum : uint32_t { SOUND_MOVE = 0x4001B, SOUND_MARK = 0x4001C, SOUND_CURSOR = 0x8004513E, SOUND_CANCEL = 0x800450BD };

// The message of the list's popup 0: 25, 27 or 28.
GAME_BSS(cardgame) int32_t card_list_message;

int32_t list_count(const card_battle_state* state) { return state->list_view[CARD_VIEW_COUNT]; }

// The offset depends on the number of cards in the list as well as on the position, so a target x
// holds only for the current count.
int32_t row_x(card_battle_state* state, card_screen* screen, int32_t i) {
    return ROW_X + screen->card_screen_hand_offset(screen, list_count(state), i);
}

// Slides the cursor's card between its resting and raised heights and switches its highlight with
// it, so the two stay in step. RAISED_Y is the smaller value, 0x500 less than REST_Y.
void raise_cursor(card_battle_state* state, card_screen* screen, bool up) {
    int32_t c = state->work.cursor;
    if (c < 0 || c >= CARD_SCREEN_CARDS) return;
    screen->card_screen_slide_card(screen, c, SLIDE_FRAMES, row_x(state, screen, c), up ? RAISED_Y : REST_Y);
    card_row_highlight(screen, c, up);
}

void move_cursor(card_battle_state* state, card_screen* screen, int32_t step) {
    sound_module.sound_play(SOUND_MOVE);
    // The old card has to be lowered before the cursor changes, because raise_cursor works on
    // whatever card the cursor names at that moment.
    raise_cursor(state, screen, false);
    state->work.cursor += step;
    raise_cursor(state, screen, true);
}

} // namespace

// Neither this nor the leftward move checks the ends of the list; walk does that before calling
// them.
void cardgame_80086F24(card_battle_state* state, card_screen* screen) { move_cursor(state, screen, 1); }

void cardgame_800870A4(card_battle_state* state, card_screen* screen) { move_cursor(state, screen, -1); }

namespace {

// Left and right within the list.
void walk(card_battle_state* state, card_screen* screen) {
    // The cursor is read once, so a call moves one place at most and right is tried before left.
    // With 5 cards, right works up to cursor 3; with an empty list, cursor 0 moves neither way.
    int32_t c = state->work.cursor;
    if (pad_action_moved(CARD_PAD_RIGHT) && c < list_count(state) - 1) cardgame_80086F24(state, screen);
    else if (pad_action_moved(CARD_PAD_LEFT) && c > 0) cardgame_800870A4(state, screen);
}

} // namespace

// Works out again which cards may still be marked, and has to run after every payment or refund
// because the counters decide it. A marked card gets 0 in both arrays: it cannot be chosen a
// second time, yet it is not dimmed even if the rest of the counter would no longer cover it.
void cardgame_8008722C(card_battle_state* state, const card_battle_player& block) {
    card_action_work& w = state->work;
    for (int32_t i = 0; i < block.hand_count && i < CARD_LIST_POSITIONS; i++) {
        bool usable = cardgame_80085FD0(state, &block, block.hand[i]) != 0;
        w.choice_flags[i] = usable && !w.marks[i];
        state->dim_flags[i] = !usable && !w.marks[i];
    }
}

// Tells whether marking is over, either by the limit of six or because no card is left to choose.
// It reads the flags as they stand, so cardgame_8008722C must have refreshed them first. An empty
// hand gives true.
bool cardgame_80087308(const card_battle_state* state, const card_battle_player& block) {
    const card_action_work& w = state->work;
    if (w.selection_count >= MARKS_MAX) return true;
    for (int32_t i = 0; i < block.hand_count && i < CARD_LIST_POSITIONS; i++)
        if (w.choice_flags[i]) return false;
    return true;
}

// Sign -1 pays for a card and 1 gives the cost back, so a mark followed by its removal restores
// the counter: with cost 3, 7 becomes 4 and then 7 again.
void cardgame_8008735C(card_battle_state* state, card_screen* screen, card_battle_player& block, int32_t slot,
                       int32_t sign) {
    uint8_t* counter = card_cost_counter(state, &block, slot);
    if (!counter) return;
    *counter = (uint8_t)(*counter + sign * card_slot_data_byte(state, slot, CARD_DATA_COST));
    // The panel entry is the counter's position within the block, found by pointer difference, so
    // card_cost_counter must point into this same block's counters.
    screen->card_screen_set_panel_value(screen, block.side, (int32_t)(counter - block.counters), *counter);
}

// Toggles the mark on the cursor's card and settles its cost at once. It returns true only when
// something changed, which is what sends the caller on to STEP_MARKED; a refused press makes no
// sound.
bool cardgame_80087458(card_battle_state* state, card_screen* screen, card_battle_player& block) {
    card_action_work& w = state->work;
    int32_t c = w.cursor;
    if (c < 0 || c >= block.hand_count || c >= CARD_LIST_POSITIONS) return false;
    // Tested before the limit, so a marked card can be given back even when six are marked.
    if (w.marks[c]) {
        cardgame_8008735C(state, screen, block, block.hand[c], 1);
        w.marks[c] = 0;
        screen->cards[c].mark = 0;
        w.selection_count--;
    } else if (w.choice_flags[c] && w.selection_count < MARKS_MAX) {
        // The choice flag still dates from before this payment. STEP_MARKED refreshes the flags
        // before another card can be chosen.
        cardgame_8008735C(state, screen, block, block.hand[c], -1);
        w.marks[c] = 1;
        screen->card_screen_glow_card(screen, c);
        w.selection_count++;
    } else {
        return false;
    }
    sound_module.sound_play(SOUND_MARK);
    return true;
}

namespace {

void open_popups(card_battle_state* state, card_screen* screen) {
    card_action_work& w = state->work;
    // words[0] carries the next popup group from call to call, and the work timer serves as the
    // counter that paces them.
    w.words[0] = cardgame_800860D4(state, screen, CARD_ROW_LIST, card_list_message, w.timer, w.words[0]);
}

void close_popups(card_battle_state* state, card_screen* screen) {
    card_list_popups_hide(screen);
    // The count popup is opened for action 154 alone, so it is closed for that action alone.
    if (state->current_action == MARK) screen->card_screen_hide_popup(screen, CARD_POPUP_COUNT);
}

// Common way out of the list. The timer restarts because the closing steps measure how long the
// cards need to leave from this point.
void start_closing(card_battle_state* state, card_screen* screen, uint8_t step) {
    card_row_highlight(screen, state->work.cursor, false);
    close_popups(state, screen);
    state->view_request = state->next_view;
    state->work.timer = 0;
    state->work.step = step;
}

// Lowers the cursor's card and closes the message popup; refuse undoes both if the player
// declines. The cleared words[1] lets ask show its banner once.
void to_confirmation(card_battle_state* state, card_screen* screen) {
    raise_cursor(state, screen, false);
    screen->card_screen_hide_popup(screen, CARD_POPUP_MESSAGE);
    state->work.timer = 0;
    state->work.words[1] = 0;
    state->work.step = STEP_CONFIRM;
}

void to_menu(card_battle_state* state, card_screen* screen, int32_t side) {
    card_action_work& w = state->work;
    // next_view is kept in the work area because back_from_menu derives from it the view that
    // brings the list back.
    w.words[2] = state->next_view;
    state->view_request = state->next_view;
    close_popups(state, screen);
    // Only side 0's list has a panel on screen, which is why the menu steps treat the two sides
    // differently.
    if (side == 0) screen->card_screen_panel_out(screen, 0);
    w.step = STEP_TO_MENU;
}

} // namespace

void cardgame_800875AC(card_battle_state* state, card_screen* screen, card_battle_player& block, int32_t side) {
    card_action_work& w = state->work;
    walk(state, screen);
    // Only a card of the hand: a flag an earlier list left past it chooses nothing.
    if (pad_action_pressed(CARD_PAD_CONFIRM) && w.cursor < block.hand_count && w.cursor < CARD_LIST_POSITIONS &&
        w.choice_flags[w.cursor]) {
        w.selection_result = w.cursor;
        w.marks[w.cursor] = 1;
        sound_module.sound_play(SOUND_MARK);
        w.timer = 0;
        // words[0] has held the popup group until now and is cleared with the timer, so the zoom
        // step starts from zero in both.
        w.words[0] = 0;
        w.step = STEP_ZOOM;
    } else if (pad_action_pressed(CARD_PAD_CANCEL)) {
        sound_module.sound_play(SOUND_CANCEL);
        // The value -1 stands for no choice: STEP_CLOSING returns 0 for it and 1 for any card
        // position, position 0 included.
        w.selection_result = -1;
        start_closing(state, screen, STEP_CLOSING);
    } else if (pad_action_pressed(CARD_PAD_MENU)) {
        to_menu(state, screen, side);
    }
}

// Cancel is not read while marking. The player leaves through the list-done action, or is taken to
// the confirmation when no further card can be marked.
void cardgame_800878B4(card_battle_state* state, card_screen* screen, card_battle_player& block, int32_t side) {
    walk(state, screen);
    if (pad_action_pressed(CARD_PAD_CONFIRM)) {
        if (cardgame_80087458(state, screen, block)) state->work.step = STEP_MARKED;
    } else if (pad_action_pressed(CARD_PAD_LIST_DONE)) {
        to_confirmation(state, screen);
    } else if (pad_action_pressed(CARD_PAD_MENU)) {
        to_menu(state, screen, side);
    }
}

// Browsing reads only the directions and cancel; confirm and the battle menu do nothing here.
void cardgame_80087B80(card_battle_state* state, card_screen* screen) {
    walk(state, screen);
    if (!pad_action_pressed(CARD_PAD_CANCEL)) return;
    sound_module.sound_play(SOUND_CANCEL);
    state->work.selection_result = -1;
    start_closing(state, screen, STEP_BROWSE_CLOSING);
}

namespace {

void choose(card_battle_state* state, card_screen* screen, card_battle_player& block, int32_t side) {
    const int32_t code = state->current_action;
    if (code == CHOOSE_ONE) cardgame_800875AC(state, screen, block, side);
    else if (code == MARK) cardgame_800878B4(state, screen, block, side);
    else cardgame_80087B80(state, screen);
    // Read again after the handler, which may have left the list. The detail is refreshed only
    // while the list stays open, so popups that are closing are not filled again.
    const uint8_t step = state->work.step;
    if (step == STEP_CHOOSING || step == STEP_MARKED) cardgame_80086A30(state, screen, 0);
}

// Serves two steps: STEP_CONFIRM shows the banner and reads the pad, and STEP_ASKED waits for the
// banner to close before acting on its row.
void ask(card_battle_state* state, card_screen* screen) {
    card_action_work& w = state->work;
    if (w.step == STEP_CONFIRM) {
        // The banner appears from timer 6 and the pad is read from timer 18, which leaves the
        // banner time to open. words[1] prevents it from being shown a second time.
        if (w.timer >= 6 && screen->banner.state == CARD_RECORD_IDLE && !w.words[1]) {
            screen->card_screen_show_banner(screen, CONFIRM_MESSAGE, CONFIRM_STYLE, 0, CONFIRM_LAYOUT);
            w.words[1] = 1;
        }
        if (w.timer < 18) return;
        if (pad_action_pressed(CARD_PAD_UP) || pad_action_pressed(CARD_PAD_DOWN)) {
            sound_module.sound_play(SOUND_CURSOR);
            // The answer is kept in the banner's own row, not in the work area, and is read back
            // from there once the banner is idle.
            screen->card_screen_set_banner_row(screen, screen->banner.row ^ 1);
        } else if (pad_action_pressed(CARD_PAD_CONFIRM)) {
            screen->card_screen_confirm_banner(screen);
            w.step = STEP_ASKED;
        } else if (pad_action_pressed(CARD_PAD_CANCEL)) {
            sound_module.sound_play(SOUND_CANCEL);
            // Cancel selects row 1 first, so the shared code below takes it as a refusal.
            screen->card_screen_set_banner_row(screen, 1);
            screen->card_screen_confirm_banner(screen);
            w.step = STEP_ASKED;
        }
        return;
    }
    if (screen->banner.state != CARD_RECORD_IDLE) return;
    // accept and refuse both time their stages from 0, so the timer restarts here.
    w.timer = 0;
    w.words[1] = 0;
    w.step = screen->banner.row == 0 ? STEP_ACCEPTED : STEP_REFUSED;
}

// The marked cards zoom up and back; the popups close; → 1 once the screen is still.
int32_t accept(card_battle_state* state, card_screen* screen, const card_battle_player& block) {
    card_action_work& w = state->work;
    // Each call may add several ticks, so a stage is found by crossing and not by equality: with 4
    // ticks, going from 18 to 22 passes 20 in that call and in no other.
    int32_t before = w.timer - card_ticks();
    auto passes = [&](int32_t at) { return before < at && w.timer >= at; };
    if (passes(20) || passes(25)) {
        // The marked cards grow to the larger scale at 20 and return to normal scale at 25.
        int32_t scale = passes(20) ? (int32_t)ZOOM_UP : (int32_t)DRAW_SCALE_ONE;
        bool any = false;
        for (int32_t i = 0; i < block.hand_count && i < CARD_LIST_POSITIONS; i++) {
            if (!w.marks[i]) continue;
            screen->card_screen_zoom_card(screen, i, ZOOM_FRAMES, scale, scale);
            any = true;
        }
        if (any && passes(20)) sound_module.sound_play(SOUND_MARK);
    }
    if (passes(35)) close_popups(state, screen);
    // Needs both the time and a still screen, so a card still in motion delays the result past 46.
    return w.timer > 45 && !(screen->busy_flags & CARD_BUSY_ANIMATING) ? 1 : 0;
}

// Brings back what to_confirmation put away, the message at 18 and the raised card after 30. Marks
// and payments are left as they were, so the player returns to the same selection and can give
// cards back one by one.
void refuse(card_battle_state* state, card_screen* screen) {
    card_action_work& w = state->work;
    int32_t before = w.timer - card_ticks();
    if (before < 18 && w.timer >= 18) {
        screen->card_screen_show_popup(screen, CARD_POPUP_MESSAGE, 0, card_list_message, 0, MESSAGE_Y);
        cardgame_80086A30(state, screen, 0);
    }
    if (w.timer <= 30) return;
    raise_cursor(state, screen, true);
    w.step = STEP_CHOOSING;
}

// Runs in two phases told apart by words[1]: the first call sets everything going, and later calls
// wait until the list is back before the player regains control.
void back_from_menu(card_battle_state* state, card_screen* screen, int32_t side) {
    card_action_work& w = state->work;
    if (!w.words[1]) {
        // The menu's own lists and rows cleared the dim flags: they are worked out again for
        // the list that comes back.
        cardgame_8008722C(state, state->players[side & 1]);
        // The view asked for is numbered one below the next_view that to_menu saved: a saved 6
        // asks for 5, side 0's hand.
        state->view_request = (uint8_t)(w.words[2] - 1);
        screen->card_screen_show_popup(screen, CARD_POPUP_MESSAGE, 0, MESSAGE_CHOOSE, 0, MESSAGE_Y);
        // Every group at once, with the count popup while marking.
        w.words[0] = cardgame_800860D4(state, screen, CARD_ROW_LIST, 0, ALL_GROUPS_AFTER, 0);
        if (side == 0) screen->card_screen_panel_in(screen, 0);
        w.words[1] = 1;
        w.words[3] = 0;
        return;
    }
    // Side 0 can watch its panel and the view. The other side brings in no panel, so it counts
    // calls in words[3] and is ready on the tenth.
    bool ready = side == 0 ? screen->panels[0].done == CARD_PANEL_ENTERED && state->view_state == 0 && state->view_request == 0
                           : ++w.words[3] >= MENU_WAIT_CALLS;
    if (!ready) return;
    raise_cursor(state, screen, true);
    card_show_dim_flags(state, screen);
    w.step = STEP_CHOOSING;
}

} // namespace

// Prepares a list taken from a side's hand: it clears the marks and works out which cards are
// usable before anything is shown. The step is only set to opening here; the timer and messages
// are set on the first call of card_list_step.
void card_list_start(card_battle_state* state, card_screen* screen, int32_t side, int32_t) {
    card_action_work& w = state->work;
    const card_battle_player& block = state->players[side & 1];
    for (int32_t i = 0; i < block.hand_count && i < CARD_LIST_POSITIONS; i++) {
        w.marks[i] = 0;
        bool usable = cardgame_80085FD0(state, &block, block.hand[i]) != 0;
        w.choice_flags[i] = usable;
        state->dim_flags[i] = !usable;
    }
    // With an empty hand the loop sets nothing, so the first dim flag is cleared to keep an
    // earlier list's value from showing.
    if (block.hand_count <= 0) state->dim_flags[0] = 0;
    screen->card_screen_panels_reset(screen);
    if (side & 1) {
        state->view_request = VIEW_SIDE1_HAND;
    } else {
        state->view_request = VIEW_SIDE0_HAND;
        screen->card_screen_panel_in(screen, 0);
    }
    w.step = STEP_OPENING;
    w.words[3] = 0;
    cardgame_80086A18(screen);
    w.cursor = 0;
    w.selection_result = 0;
}

// Starts a list that is not tied to a hand: no usability is tested, and every dim flag is cleared,
// or just the first when the count is 0. Marks and choice flags are not touched, and mode is taken
// directly as the view number.
void card_list_start_count(card_battle_state* state, card_screen* screen, int32_t count, int32_t mode) {
    card_action_work& w = state->work;
    for (int32_t i = 0; i < (count > 0 ? CARD_DIM_FLAGS : 1); i++) state->dim_flags[i] = 0;
    w.step = STEP_OPENING;
    w.words[3] = 0;
    state->view_request = (uint8_t)mode;
    cardgame_80086A18(screen);
    w.cursor = 0;
    w.selection_result = 0;
}

// Returns -1 while the list runs, 0 when it ends without a choice and 1 when cards were chosen or
// accepted.
int32_t card_list_step(card_battle_state* state, card_screen* screen, int32_t side, int32_t) {
    card_action_work& w = state->work;
    card_battle_player& block = state->players[side & 1];
    int32_t code = state->current_action;
    // Added before the switch, so each step sees a timer that already includes this call's ticks;
    // accept and refuse subtract them again to find the previous value.
    w.timer += card_ticks();
    switch (w.step) {
    case STEP_OPENING:
        // words[3] was cleared by both start functions, so this set-up runs once and the popups
        // begin opening on the next call.
        if (!w.words[3]) {
            card_list_message = code == BROWSE_DISCARD ? MESSAGE_DISCARD
                                : code == CHOOSE_ONE && (side & 1) ? MESSAGE_SIDE1
                                                                   : MESSAGE_CHOOSE;
            w.timer = 0;
            w.words[0] = w.words[1] = 0;
            w.selection_result = 0;
            w.selection_count = 0;
            w.words[3] = 1;
            return -1;
        }
        open_popups(state, screen);
        cardgame_80086A30(state, screen, 0);
        // The wait grows by 4 for each card: a list of 5 needs more than 4 * 5 + 14 = 34. The view
        // request must also have gone back to 0 before the first card is raised.
        if (w.timer <= 4 * list_count(state) + 14 || state->view_request != 0) return -1;
        raise_cursor(state, screen, true);
        w.step = STEP_CHOOSING;
        return -1;
    case STEP_CHOOSING: choose(state, screen, block, side); return -1;
    case STEP_MARKED: {
        const card_sprite& c = screen->cards[w.cursor];
        // Waits for the toggled card to come to rest or be hidden before the flags are refreshed
        // and the pad is read again.
        if (c.state != CARD_SPRITE_REST && c.state != CARD_SPRITE_HIDDEN) return -1;
        cardgame_8008722C(state, block);
        // A mark spends counters: the cards that can no longer be paid for dim, and a card
        // given back lights the cards it paid for again.
        card_show_dim_flags(state, screen);
        // When the last possible mark has been made, the confirmation follows without the player
        // asking for it.
        if (cardgame_80087308(state, block)) to_confirmation(state, screen);
        else w.step = STEP_CHOOSING;
        return -1;
    }
    case STEP_ZOOM: {
        // The zoom keeps its state in the timer, which this step stops advancing meanwhile.
        w.timer -= card_ticks();
        if (!cardgame_80087DC8(state, screen)) return -1;
        start_closing(state, screen, STEP_CLOSING);
        return -1;
    }
    case STEP_CONFIRM:
    case STEP_ASKED: ask(state, screen); return -1;
    // Unlike the closing steps, this end leaves the action codes as they are. The marks and the
    // reduced counters also stay, as the outcome of the list.
    case STEP_ACCEPTED: return accept(state, screen, block) ? 1 : -1;
    case STEP_REFUSED: refuse(state, screen); return -1;
    case STEP_BROWSE_CLOSING:
        if (w.timer <= 4 * list_count(state) + 14) return -1;
        state->current_action = state->next_action = 0;
        return 0;
    case STEP_TO_MENU:
        // The menu starts only when the view is settled and, for side 0, its panel has gone.
        if (state->view_state != 0 || state->view_request != 0 || (side == 0 && screen->panels[0].done != 0)) return -1;
        // Selects the set-up phase of back_from_menu, which runs when the list resumes after the
        // menu.
        w.words[1] = 0;
        w.step = STEP_FROM_MENU;
        state->action_status = CARD_STATUS_MENU;
        state->menu.step = 0;
        return -1;
    case STEP_FROM_MENU: back_from_menu(state, screen, side); return -1;
    case STEP_CLOSING:
        // Also scaled by the number of cards: with 3 cards the list ends once the timer is above 4
        // * 3 + 5 = 17.
        if (w.timer <= 4 * block.hand_count + 5) return -1;
        state->current_action = state->next_action = 0;
        return w.selection_result != -1 ? 1 : 0;
    default: return -1;
    }
}
