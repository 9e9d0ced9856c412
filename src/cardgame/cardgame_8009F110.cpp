// The deck menu at the start of a match: the three saved decks come in as panels with a cursor
// icon, the player confirms one, everything closes, and both decks of the match are set up.
#include "runtime/core/log.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_800860D4.h"
#include "src/cardgame/cardgame_80095E58.h"
#include "src/cardgame/cardgame_8009D6E0.h"
#include "src/cardgame/cardgame_800A2F00.h"
#include "src/main/pad.h"
#include "src/main/gamestate.h"
#include "src/main/sound.h"
#include "src/screens/card_info.h"

namespace {

// Runs the deck menu as a row of substeps, one handled per call: command_substep picks the case
// and command_counter gathers the ticks of the waiting ones. Every move forward goes through
// next_state, which clears the counter, so each wait starts from zero. The panels and the cursor
// icon sit in the match's child places and are looked up there again at each use. The last substep
// alone fills the decks and returns 1.
enum : int32_t { CHILD_ICON = 2, CHILD_PANEL_FIRST = 3, DECKS = 3, PANEL_X = 23, PANEL_Y = 80, PANEL_STEP = 45 };
enum : int32_t { POPUP = 5, MENU_CAPTION = 65 };
enum : uint32_t { SOUND_OPEN = 0x40019, SOUND_CLOSE = 0x4001A, SOUND_MOVE = 0x4001B, SOUND_CONFIRM = 0x4001C };

card_menu_panel* panel(card_battle_state* state, int32_t deck) {
    return (card_menu_panel*)card_game_place(state, CHILD_PANEL_FIRST + deck);
}

card_menu_icon* icon(card_battle_state* state) { return (card_menu_icon*)card_game_place(state, CHILD_ICON); }

void next_state(card_battle_state* state) {
    state->command_substep++;
    state->command_counter = 0;
}

// A waiting state: on to the next one once more than ticks have passed.
void wait_more_than(card_battle_state* state, int32_t ticks) {
    state->command_counter += card_ticks();
    // The comparison is strict: a wait of 10 ends when the counter reaches 11 or more.
    if (state->command_counter > ticks) next_state(state);
}

void open_panel(card_battle_state* state, int32_t deck) {
    sound_module.sound_play(SOUND_OPEN);
    // The rows lie 45 apart, so decks 0, 1 and 2 get y 80, 125 and 170; choose puts the cursor
    // icon at the same heights.
    card_game_place(state, CHILD_PANEL_FIRST + deck) = &card_menu_panel_new(deck, PANEL_X, PANEL_Y + PANEL_STEP * deck)->task;
    next_state(state);
}

void close_panel(card_battle_state* state, int32_t deck) {
    sound_module.sound_play(SOUND_CLOSE);
    // An empty panel place skips only the close call; the substep still advances, so the menu
    // cannot get stuck here.
    if (card_menu_panel* p = panel(state, deck)) p->close(p);
    next_state(state);
}

bool loader_done(card_battle_state* state) {
    auto* loader = (card_load_task_record*)card_game_place(state, CARD_CHILD_LOADER);
    // An empty loader place counts as done. With a loader there, its task state must be 1 and its
    // ready mark set as well.
    return !loader || (loader->task.state == 1 && loader->ready);
}

void choose(card_battle_state* state) {
    int16_t& choice = state->deck_choice;
    // The choice stays within 0 to 2 and does not wrap. One input is handled per call: up comes
    // before down, and confirm counts only when neither moved the cursor.
    if (pad_action_moved(CARD_PAD_UP) && choice > 0) {
        choice--;
        sound_module.sound_play(SOUND_MOVE);
    } else if (pad_action_moved(CARD_PAD_DOWN) && choice <= 1) {
        choice++;
        sound_module.sound_play(SOUND_MOVE);
    } else if (pad_action_pressed(CARD_PAD_CONFIRM)) {
        sound_module.sound_play(SOUND_CONFIRM);
        if (card_menu_panel* p = panel(state, choice)) p->pick(p);
        if (card_menu_icon* i = icon(state)) i->pick(i);
        next_state(state);
    }
    // This runs on every call, so the icon stands at the new row in the same call that changed the
    // choice.
    if (card_menu_icon* i = icon(state)) i->place(i, PANEL_X, PANEL_Y + PANEL_STEP * choice);
}

// Changed from the console, which indexed the card data with any saved number: a saved deck
// holding a number that is not a card number (card_is_number, the card screens' rule) after its
// first plays the default deck.
void player_deck(card_battle_state* state) {
    const gamestate_deck& saved = gamestate_data.decks[state->deck_choice];
    // A deck whose first number is 0 takes the default deck without a log line.
    bool usable = saved.cards[0] != 0;
    // The loop ends at the first bad number, so a deck is logged once at most.
    for (int32_t i = 0; usable && i < CARD_DECK_CARDS; i++) {
        if (!card_is_number(saved.cards[i])) {
            port_log("cardgame: saved deck %d holds card number %d at %d: the default deck plays", state->deck_choice,
                     saved.cards[i], i);
            usable = false;
        }
    }
    // Saved numbers count from 1 and card indexes from 0, so saved number 1 becomes index 0. One
    // bad number replaces the whole deck, not just that card.
    for (int32_t i = 0; i < CARD_DECK_CARDS; i++)
        state->player_deck[i] = usable ? (int16_t)(saved.cards[i] - 1) : card_default_deck[i];
}

void set_up_decks(card_battle_state* state, card_screen* screen) {
    // The player's deck has to be filled first, because the picture upload below takes both decks
    // as input.
    player_deck(state);
    state->slot_count = (uint8_t)screen->card_screen_upload_pictures(screen, state->slot_map, state->player_deck,
                                                                       state->opponent_deck);
    state->bout_number = 0;
    // The deck lists hold match slots, not card indexes; side 1's slots begin at
    // CARD_SIDE1_FIRST_SLOT.
    for (int32_t i = 0; i < CARD_DECK_CARDS; i++) {
        state->players[0].deck[i] = (int16_t)i;
        state->players[1].deck[i] = (int16_t)(CARD_SIDE1_FIRST_SLOT + i);
    }
    card_count_available(state);
    for (card_battle_player& p : state->players) {
        p.deck_position = 0;
        p.deck_remaining = CARD_DECK_CARDS;
    }
    card_show_counters(state, screen);
    state->funcs.shuffle(state, 0, CARD_DECK_CARDS);
}

} // namespace

int32_t card_command_menu(card_battle_state* state, card_screen* screen) {
    switch (state->command_substep) {
    case 0:
        if (loader_done(state)) next_state(state);
        return 0;
    case 1:
        screen->card_screen_show_popup(screen, POPUP, 5, MENU_CAPTION, 0, 38);
        open_panel(state, 0);
        return 0;
    case 3: open_panel(state, 1); return 0;
    case 5: open_panel(state, 2); return 0;
    case 7:
        card_game_place(state, CHILD_ICON) = &card_menu_icon_new(PANEL_X, PANEL_Y)->task;
        next_state(state);
        return 0;
    case 2:
    case 4:
    case 6: wait_more_than(state, 10); return 0;
    case 8:
        wait_more_than(state, 10);
        // Set again on each call of this wait, before choose first reads it in substep 9, so the
        // cursor starts on the first deck.
        state->deck_choice = 0;
        return 0;
    case 9: choose(state); return 0;
    case 10: wait_more_than(state, 14); return 0;
    case 11:
        if (card_menu_icon* i = icon(state)) i->close(i);
        next_state(state);
        return 0;
    case 12: wait_more_than(state, 5); return 0;
    case 13: close_panel(state, 0); return 0;
    case 15: close_panel(state, 1); return 0;
    case 17: close_panel(state, 2); return 0;
    case 14:
    case 16:
    case 18: wait_more_than(state, 3); return 0;
    case 19:
        screen->card_screen_hide_popup(screen, POPUP);
        next_state(state);
        return 0;
    case 20: wait_more_than(state, 5); return 0;
    // This substep does not move on: a further call would set up and shuffle the decks again, so
    // the caller must take the 1 as the end.
    case 21: set_up_decks(state, screen); return 1;
    default: return 0;
    }
}
