// The play confirmation of the player's card: the card opens large in the middle of the screen
// with both panels, and what it acts on is pointed out: the panel marks of its counters and zones
// (codes 112 to 130), the stack card it answers (131 and 132) or the play records it may target
// (142 to 149). Confirm plays the card, unless there is nothing to act on; cancel takes it back
// once the panels are out.
#include "src/cardgame/cardgame_8008CA4C.h"

#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_800860D4.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/cardgame/cardgame_8009F998.h"
#include "src/main/pad.h"
#include "src/main/sound.h"

namespace {

enum : int32_t {
    LARGE_CARD = 15,
    LARGE_X = 0xE500,
    LARGE_Y = 0x6100,
    OPEN_FRAMES = 8,
    CLOSE_FRAMES = 4,
    SCALE_ONE = 0x1000,
    PLACES = 15,      // the 12 play-record places and the 3 stack entries
    STACK_SPRITE = 11, // + depth: the top stack entry's sprite
    CATEGORY_COUNTER = 6,
    HIGHLIGHT_BLINK = 1,
    RUNNING = -1,
};
enum : uint32_t { SOUND_CONFIRM = 0x4001C, SOUND_CANCEL = 0x800450BD };

// The three families of play codes.
enum family { ZONES, COUNTER, TARGETS };

// The blinking outline only: unlike card_row_highlight, the confirmation leaves busy words alone.
void blink(card_screen* screen, int32_t card, bool on) {
    if (on) screen->cards[card].highlight |= HIGHLIGHT_BLINK;
    else screen->cards[card].highlight &= (uint8_t)~HIGHLIGHT_BLINK;
}

void blink_marked(card_battle_state* state, card_screen* screen, bool on) {
    for (int32_t place = 0; place < CARD_RECORD_PLACES; place++)
        if (state->work.marks[place]) blink(screen, place, on);
}

// The opening that the three families share: the large card opens and the panels come in.
void open_card(card_battle_state* state, card_screen* screen, int32_t mode) {
    card_action_work& w = state->work;
    w.mode = mode;
    w.selection_result = 0;
    w.step = 1;
    screen->card_screen_init_card(screen, LARGE_CARD, LARGE_X, LARGE_Y);
    int8_t depth = state->choice.depth;
    if (depth >= 0 && depth < CARD_STACK_ENTRIES) screen->card_screen_set_card_picture(screen, LARGE_CARD, state->stack[depth].slot);
    screen->cards[LARGE_CARD].scale_x = 0;
    screen->card_screen_zoom_card(screen, LARGE_CARD, OPEN_FRAMES, SCALE_ONE, SCALE_ONE);
    screen->card_screen_panels_in(screen);
}

// Whether a confirmation with the mask must be refused: a zone it names is empty.
bool zone_empty(const card_battle_state* state, int32_t mask) {
    const card_battle_player& p0 = state->players[0];
    const card_battle_player& p1 = state->players[1];
    switch (mask) {
    case CARD_ZONE_MARK_DISCARD_0:
    case CARD_ZONE_MARK_DISCARD_0 | CARD_ZONE_MARK_DECK_0: return p0.discard_count == 0;
    case CARD_ZONE_MARK_DECK_0: return p0.deck_remaining == 0;
    case CARD_ZONE_MARK_DECK_1: return p1.deck_remaining == 0;
    case CARD_ZONE_MARK_HAND_0: return p0.hand_count == 0;
    case CARD_ZONE_MARK_HAND_1: return p1.hand_count == 0;
    default: return false;
    }
}

// Whether a record place may be targeted by a card of the type (1 to 8) that the side plays.
bool target_allowed(card_battle_state* state, card_screen* screen, int32_t side, int32_t type, int32_t place) {
    int32_t row = place / CARD_RECORDS_PER_SIDE;
    if (place % CARD_RECORDS_PER_SIDE >= state->records[row].count) return false;
    if (type == 1) return row == side;
    if (type == 2) return row != side;
    card_stack_entry rule{};
    rule.kind = (uint8_t)type;
    return card_entry_targets(state, screen, rule, place);
}

int32_t confirm_step(card_battle_state* state, card_screen* screen, family f) {
    card_action_work& w = state->work;
    int8_t depth = state->choice.depth;
    bool on_stack = depth >= 1 && depth <= CARD_STACK_ENTRIES;
    switch (w.step) {
    case 1:
        if (screen->panels[0].state != CARD_PANEL_AT_REST || state->view_state != 0) return RUNNING;
        w.step = 2;
        if (f == COUNTER && on_stack) blink(screen, STACK_SPRITE + depth, true);
        if (f == TARGETS) blink_marked(state, screen, true);
        return RUNNING;
    case 2:
        if (pad_action_pressed(CARD_PAD_CONFIRM)) {
            if (f == ZONES) {
                if (zone_empty(state, w.mode)) return RUNNING;
                sound_module.sound_play(SOUND_CONFIRM);
                return 1;
            }
            if (w.mode != 1) return RUNNING;
            sound_module.sound_play(SOUND_CONFIRM);
            if (f == TARGETS) {
                blink_marked(state, screen, false);
                return 1;
            }
            // The card being played names the card it answers.
            blink(screen, STACK_SPRITE + depth, false);
            w.marks[STACK_SPRITE + depth] = (uint8_t)(depth + 1);
            state->stack[depth - 1].link = depth;
            return 1;
        }
        if (pad_action_pressed(CARD_PAD_CANCEL)) {
            sound_module.sound_play(SOUND_CANCEL);
            screen->card_screen_panels_out(screen);
            w.selection_result = 1;
            w.step = 3;
            screen->card_screen_zoom_card(screen, LARGE_CARD, CLOSE_FRAMES, 0, SCALE_ONE);
            state->view_request = CARD_VIEW_HIDE;
        }
        return RUNNING;
    case 3:
        if (screen->panels[0].state != CARD_PANEL_IDLE || state->view_state != 0) return RUNNING;
        screen->card_screen_clear_card(screen, LARGE_CARD);
        screen->card_screen_clear_marks(screen);
        if (f == TARGETS) blink_marked(state, screen, false);
        return 0;
    default: return RUNNING;
    }
}

} // namespace

void card_confirm_open(card_battle_state* state, card_screen* screen, int32_t mask, int32_t) {
    screen->card_screen_panels_reset(screen);
    screen->card_screen_set_marks(screen, mask);
    open_card(state, screen, mask);
    state->dim_request = CARD_DIM_SET;
    state->dim_flags[LARGE_CARD] = 0;
    for (int32_t i = 0; i < PLACES; i++) state->work.marks[i] = 0;
    state->view_request = CARD_VIEW_SHOW;
}

void card_counter_confirm_open(card_battle_state* state, card_screen* screen, int32_t variant, int32_t) {
    screen->card_screen_panels_reset(screen);
    open_card(state, screen, 0);
    card_action_work& w = state->work;
    for (int32_t i = 0; i < PLACES; i++) {
        w.marks[i] = 0;
        state->dim_flags[i] = 1;
    }
    int8_t depth = state->choice.depth;
    state->view_request = CARD_VIEW_SHOW;
    if (depth < 1 || depth > CARD_STACK_ENTRIES) return;
    // Variant 1 answers only a card of category 6.
    if (variant == 1 && card_slot_data_byte(state, state->stack[depth - 1].slot, 0) != CATEGORY_COUNTER) return;
    blink(screen, STACK_SPRITE + depth, true);
    state->dim_flags[STACK_SPRITE + depth] = 0;
    w.mode = 1;
}

void card_target_confirm_open(card_battle_state* state, card_screen* screen, int32_t side, int32_t type) {
    screen->card_screen_panels_reset(screen);
    open_card(state, screen, 0);
    card_action_work& w = state->work;
    for (int32_t place = 0; place < CARD_RECORD_PLACES; place++) {
        w.marks[place] = 0;
        state->dim_flags[place] = 1;
        blink(screen, place, false);
        if (!target_allowed(state, screen, side, type, place)) continue;
        w.marks[place] = 1;
        state->dim_flags[place] = 0;
        w.mode = 1;
    }
    for (int32_t i = CARD_RECORD_PLACES; i < PLACES; i++) state->dim_flags[i] = 1;
    state->dim_flags[LARGE_CARD] = 0;
    state->view_request = CARD_VIEW_SHOW;
}

int32_t card_confirm_step(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    return confirm_step(state, screen, ZONES);
}

int32_t card_counter_confirm_step(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    return confirm_step(state, screen, COUNTER);
}

int32_t card_target_confirm_step(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    return confirm_step(state, screen, TARGETS);
}
