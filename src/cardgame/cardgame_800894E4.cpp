// The notices that stand between the command states of a bout (a banner and a popup until the
// player dismisses them) and the pick of two face-down cards that decides who opens the bout.
#include "src/cardgame/cardgame_800894E4.h"

#include "runtime/core/game_sections.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_800860D4.h"
#include "src/cardgame/cardgame_80087DC8.h"
#include "src/main/pad.h"
#include "src/main/sound.h"

namespace {

// POPUP is the one popup slot that both the notices and the pick use. RAISE is subtracted from y
// to lift the card under the cursor: 0x6100 becomes 0x5C00.
enum : int32_t { NOTICES = 7, POPUP = 5, POPUP_STYLE = 5, POPUP_Y = 66, FIRST_POPUP_VALUE = 67 };
enum : int32_t { PICTURE_OTHER = 87, PICTURE_OPENER = 88, RAISE = 0x500, HIGHLIGHT_ON = 1 };
// The OPEN_ values count calls of zoom_both, while the REVEAL_ values count card_ticks(), which
// can step over a number.
enum : int32_t { OPEN_SECOND_CARD = 4, OPEN_DONE = 14, SLIDE_FRAMES = 5, REVEAL_TURN = 20, REVEAL_INPUT = 30, REVEAL_END = 90 };
enum : uint32_t { SOUND_MOVE = 0x4001B, SOUND_CONFIRM = 0x4001C, SOUND_OPEN = 0x40019 };

struct notice {
    uint8_t popup_value, banner_message;
};
// Read only: notices 0 to 6.
GAME_DATA(cardgame) notice card_notices[NOTICES] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}, {31, 62}};

struct place {
    int32_t x, y;
};
// The two face-down cards' resting places.
GAME_DATA(cardgame) place card_pick_places[2] = {{0x7400, 0x6100}, {0xA400, 0x6100}};

// Zeroes only the timer and words[0], so words[3] keeps the opener's bit through all the pick's
// steps.
void clear_counters(card_action_work& w) {
    w.timer = 0;
    w.words[0] = 0;
}

// Both cards zoom in (opening) or out (closing) one after the other; true once both have.
bool zoom_both(card_battle_state* state, card_screen* screen, int32_t frames, int32_t sx) {
    card_action_work& w = state->work;
    // The timer must be 0 on the first call, or card 0 never zooms. It grows by exactly one per
    // call, so the test for 4 below can't be skipped; the fifteenth call takes it to 15 and
    // returns true.
    if (w.timer == 0) screen->card_screen_zoom_card(screen, 0, frames, sx, 0x1000);
    if (w.timer == OPEN_SECOND_CARD) screen->card_screen_zoom_card(screen, 1, frames, sx, 0x1000);
    w.timer++;
    return w.timer > OPEN_DONE;
}

} // namespace

void card_phase_notice_start(card_battle_state* state, card_screen* screen, int32_t n, int32_t) {
    // n is not checked here: it must be 0 to 6, as the table has NOTICES entries.
    const notice& entry = card_notices[n];
    screen->card_screen_show_banner(screen, entry.banner_message, 0, 0, 1);
    screen->card_screen_show_popup(screen, POPUP, POPUP_STYLE, entry.popup_value, 0, POPUP_Y);
    state->work.step = 1;
}

// Waits for the popup to open, then for a press, then for the popup to close, and returns 1. Only
// the popup's state is waited on; the banner is hidden along with it but its own state is not
// tested. Input is first read in step 2, once the popup stands open.
int32_t card_phase_notice_step(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    card_action_work& w = state->work;
    switch (w.step) {
    case 1:
        if (screen->popups[POPUP].state == CARD_RECORD_OPEN) w.step = 2;
        return 0;
    case 2:
        if (card_confirm_or_cancel()) {
            screen->card_screen_hide_popup(screen, POPUP);
            screen->card_screen_hide_banner(screen);
            w.step = 3;
        }
        return 0;
    case 3:
        if (screen->popups[POPUP].state == CARD_RECORD_IDLE) w.step = 4;
        return 0;
    default: return 1;
    }
}

// With two cards, left and right are the same move, so flipping the low bit of the cursor is
// enough. The old card takes 5 frames to its resting place, the new one gets a frame count of 1 to
// its raised place.
void cardgame_800896F0(card_battle_state* state, card_screen* screen) {
    card_action_work& w = state->work;
    sound_module.sound_play(SOUND_MOVE);
    int32_t old = w.cursor & 1;
    screen->card_screen_slide_card(screen, old, SLIDE_FRAMES, card_pick_places[old].x, card_pick_places[old].y);
    screen->cards[old].highlight = 0;
    w.cursor = old ^ 1;
    int32_t now = w.cursor;
    screen->card_screen_slide_card(screen, now, 1, card_pick_places[now].x, card_pick_places[now].y - RAISE);
    screen->cards[now].highlight = HIGHLIGHT_ON;
}

void card_pick_first_player(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    card_action_work& w = state->work;
    // The bit is the index of the opener's card. It is drawn before the player chooses and stays
    // in words[3] until the last step compares the pick with it.
    w.words[3] = pad_random.pad_random_next() & 1;
    clear_counters(w);
    for (int32_t card = 0; card < 2; card++)
        screen->card_screen_init_card(screen, card, card_pick_places[card].x, card_pick_places[card].y);
    // Whatever the bit, the card that shows picture slot 88 is the one that opens the bout.
    int32_t opener = w.words[3] == 0 ? 0 : 1;
    screen->card_screen_set_card_picture(screen, opener, PICTURE_OPENER);
    screen->card_screen_set_card_picture(screen, opener ^ 1, PICTURE_OTHER);
    for (int32_t card = 0; card < 2; card++) {
        // The pictures are already set, so the back must face up until the flips of steps 3 and 4.
        // A scale_x of 0 gives zoom_both a card without width to open.
        card_sprite& c = screen->cards[card];
        c.face = CARD_FACE_BACK;
        c.scale_x = 0;
        c.highlight = 0;
        c.mark = 0;
    }
    w.cursor = 0;
    w.step = 1;
}

// Runs the pick in order: open both cards, choose, zoom and flip the chosen one, turn the other
// with the verdict, close both, then report. Each step that uses the timer needs it at 0, so the
// step before it clears the counters.
int32_t card_pick_first_step(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    card_action_work& w = state->work;
    switch (w.step) {
    case 1:
        if (zoom_both(state, screen, 10, 0x1000)) {
            // Card 0 is raised as cardgame_800896F0 would raise it, to match the cursor's start at
            // 0.
            screen->card_screen_slide_card(screen, 0, SLIDE_FRAMES, card_pick_places[0].x, card_pick_places[0].y - RAISE);
            screen->cards[0].highlight = HIGHLIGHT_ON;
            w.step = 2;
        }
        return 0;
    case 2:
        screen->cards[w.cursor & 1].highlight = HIGHLIGHT_ON;
        if (pad_action_moved(CARD_PAD_LEFT) || pad_action_moved(CARD_PAD_RIGHT)) {
            cardgame_800896F0(state, screen);
        } else if (pad_action_pressed(CARD_PAD_CONFIRM)) {
            // For now this is the chosen card's index, which step 4 reads; the last step
            // overwrites it with 0 or 1.
            w.selection_result = w.cursor;
            w.marks[w.cursor & 1] = 1;
            // cardgame_80087DC8 uses the timer as its state. The 15 left by zoom_both would make
            // it return 1 at once, without any zoom.
            clear_counters(w);
            sound_module.sound_play(SOUND_CONFIRM);
            w.step = 3;
        }
        return 0;
    case 3:
        if (cardgame_80087DC8(state, screen)) {
            screen->card_screen_flip_card(screen, w.cursor);
            clear_counters(w);
            w.step = 4;
        }
        return 0;
    case 4: {
        // Comparing the count before and after the ticks fires once even when 20 is jumped: 19 to
        // 21 passes, and on the next call 21 is no longer below 20.
        int32_t before = w.timer;
        w.timer += card_ticks();
        // Changed from the console, which turned the other card only on a count of exactly 20:
        // with frame ticks that step over 20 the reveal never showed.
        if (before < REVEAL_TURN && w.timer >= REVEAL_TURN) {
            screen->card_screen_flip_card(screen, w.cursor ^ 1);
            // Popup value 68 tells that the opener's card was picked, 67 that it was not.
            int32_t m = w.selection_result == w.words[3] ? 1 : 0;
            screen->card_screen_show_popup(screen, POPUP, POPUP_STYLE, FIRST_POPUP_VALUE + m, 0, POPUP_Y);
            sound_module.sound_play(SOUND_OPEN);
        }
        // A press only moves the timer to 90, and the test below needs more than 90, so the popup
        // is hidden on a later call, once ticks are added.
        if (w.timer > REVEAL_INPUT && card_confirm_or_cancel()) w.timer = REVEAL_END;
        if (w.timer > REVEAL_END) {
            screen->card_screen_hide_popup(screen, POPUP);
            clear_counters(w);
            w.step = 5;
        }
        return 0;
    }
    case 5:
        // The target width of 0 closes the cards again, card 1 four calls after card 0.
        if (zoom_both(state, screen, 5, 0)) w.step = 6;
        return 0;
    default:
        // The cursor has not moved since the confirm, so this agrees with the popup's verdict: 1
        // if the opener's card was picked, otherwise 0.
        w.selection_result = w.cursor == w.words[3] ? 1 : 0;
        return 1;
    }
}
