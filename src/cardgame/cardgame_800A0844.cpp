// The card battle's bouts: the growing cards, the totals and the series that score a side's
// table, putting the selected hand cards on the table, the battle that gives the bout to one
// side and ends the match at two bouts won, and the preparation of the next bout.
#include "src/cardgame/cardgame_800A0844.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/log.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/cardgame/cardgame_8009D6E0.h"
#include "src/cardgame/cardgame_8009DEC4.h"
#include "src/cardgame/cardgame_800A2F00.h"
#include "src/main/sound.h"

namespace {

// Plays and scores the bouts of a match. card_set_step puts both sides' cards on the table, grows
// the values that depend on card counts and sums them; card_battle_step then counts series, runs
// the strikes, gives the bout to the side with the larger second total and ends the match or asks
// for another bout, which card_next_bout prepares. Both step functions keep their place in
// command_substep and set the following substep when they start an action, so what the action
// leaves behind is used on a later call.
enum : int32_t { POPUP = 5, POPUP_STYLE = 5, POPUP_Y = 110 };
enum : int32_t {
    ACTION_PUT_DOWN = 154,
    ACTION_COMPUTER_PUTS = 157,
    ACTION_COUNT_UP = 158,
    ACTION_SERIES = 25, // side 0; 26 side 1
    ACTION_STRIKE = 21, // side 0 strikes; 22 side 1
    ACTION_CLEAR_SIDE_1 = 23,
    ACTION_CLEAR_SIDE_0 = 24,
    ACTION_REMEMBERED = 27,
    ACTION_BOUT_END = 28, // side 0 won; 29 side 1
};
enum : int32_t {
    MESSAGE_STRIKES = 13,
    MESSAGE_BOUT_WON = 16,
    MESSAGE_BOUT_LOST = 17,
    BANNER_TIE = 18,
    BANNER_NEXT = 19,
    MESSAGE_MATCH_WON = 21,
    MESSAGE_MATCH_LOST = 22,
    BOUTS_TO_WIN = 2,
    WIN_BLINK_TICKS = 50,
    SERIES_RUN = 3,
    SERIES_WORD = 10, // of the card data
};
enum : uint32_t { SOUND_BOUT_WON = 0x9C0002 };

// Holds a grown value within 0 to 99: 120 becomes 99 and -10 becomes 0.
int16_t grow_clamp(int32_t v) {
    if (v > 98) return 99;
    return (int16_t)(v <= 0 ? 0 : v);
}

int32_t card_index(const card_battle_state* state, int32_t slot) {
    return slot >= 0 && slot < CARD_MATCH_SLOTS ? state->slot_map[slot] : -1;
}

int32_t record_count(const card_battle_state* state, int32_t side) {
    // The cap keeps every loop over the records inside the array even if the stored count is
    // larger.
    return std::min<int32_t>(state->records[side].count, CARD_RECORDS_PER_SIDE);
}

int32_t series_value(const card_battle_state* state, int32_t slot) {
    // The word is stored low byte first: bytes 0x2C and 0x01 give 300.
    return card_slot_data_byte(state, slot, SERIES_WORD) | card_slot_data_byte(state, slot, SERIES_WORD + 1) << 8;
}

void show_popup(card_screen* screen, int32_t message) {
    screen->card_screen_show_popup(screen, POPUP, POPUP_STYLE, message, 0, POPUP_Y);
}

bool totals_equal(const card_battle_state* state) {
    return state->players[0].second_total == state->players[1].second_total;
}

// Side 1 takes a bout that is tied.
uint8_t bout_winner(const card_battle_state* state) {
    return state->players[1].second_total >= state->players[0].second_total ? 1 : 0;
}

// The bout's win: a blink of the winner's panel tab, a white flash, then the bout counts.
void win_blink(card_battle_state* state, card_screen* screen) {
    uint8_t winner = state->bout_winner & 1;
    card_battle_player& p = state->players[winner];
    // Counter 0 marks the first call, so the sound and the flash start once. Whoever moves to
    // substep 11 must clear the counter first, or both are left out and the blink is cut short.
    if (state->command_counter == 0) {
        sound_module.sound_play(SOUND_BOUT_WON);
        card_fade* fade = card_fade_new(1);
        card_game_place(state, CARD_CHILD_FADE) = &fade->task;
        fade->card_fade_set_colour(fade, 128, 128, 128);
        fade->card_fade_start(fade, 0, 0, 0, CARD_FLASH_TICKS, 1);
    }
    // The counter's lowest bit switches the tab between the old and the new number: with one bout
    // won it shows 1 or 2.
    screen->panels[winner].tab_number = p.bouts_won + (state->command_counter & 1);
    state->command_counter += card_ticks();
    if (state->command_counter <= WIN_BLINK_TICKS) return;
    // The tab gets its final number before the win is added; the other way round it would show one
    // bout too many.
    screen->panels[winner].tab_number = p.bouts_won + 1;
    p.bouts_won++;
    state->command_substep = 12;
    // A tie can only turn up with winner 1, since bout_winner gives equal totals to side 1.
    // Substeps 12 and 13 repeat this choice to know whether the banner or the popup is on screen.
    if (winner == 0) show_popup(screen, MESSAGE_BOUT_WON);
    else if (totals_equal(state)) screen->card_screen_show_banner(screen, BANNER_TIE, 0, 0, 1);
    else show_popup(screen, MESSAGE_BOUT_LOST);
}

// The bout decided without strikes: only one side (or none) has records on the table.
void decide_without_strikes(card_battle_state* state) {
    state->bout_winner = bout_winner(state);
    state->command_substep = 11;
    state->command_counter = 0;
    int32_t larger = state->bout_winner;
    // The loser may still have cards down: side 0 with one card worth 0 against an empty side 1
    // ties at 0, and side 1 wins. Substep 10 then runs its action before the blink; otherwise the
    // bout goes straight to the blink.
    if (record_count(state, larger) == 0 && record_count(state, larger ^ 1) != 0) state->command_substep = 10;
}

} // namespace

// Works out a growing card's values from the present counts. The amount is added to the record's
// modifier, not to its last value, so repeated calls do not pile up.
void card_grow_value(card_battle_state* state, card_play_record* record, int32_t side, int32_t n) {
    const card_battle_player& p = state->players[side & 1];
    int32_t amount = 0;
    switch (n) {
    // With 3 records on its side the card gains 60.
    case 0: amount = 20 * record_count(state, side & 1); break;
    // With 3 cards in hand this gives 2 * (15 + 5) = 40, and 10 with an empty hand.
    case 1: amount = 2 * (5 * p.hand_count + 5); break;
    case 2: amount = 20 * p.discard_count + 10; break;
    case 3: amount = 10 * (record_count(state, 0) + record_count(state, 1)); break;
    case 4: amount = 2 * (5 * (state->players[0].discard_count + state->players[1].discard_count) + 5); break;
    default: return;
    }
    // The clamp comes after the modifier is added: modifier -30 with amount 20 gives 0, modifier
    // 30 with amount 80 gives 99.
    record->first_value = grow_clamp(record->first_modifier + amount);
    record->second_value = grow_clamp(record->second_modifier + amount);
}

void card_grow_record(card_battle_state* state, card_play_record* record, int32_t side) {
    int32_t index = card_index(state, record->slot);
    // The position in card_growing_cards is also the case number in card_grow_value, so the order
    // of that list and the cases must be changed together.
    for (int32_t n = 0; n < CARD_GROWING_CARDS; n++)
        if (index == card_growing_cards[n]) card_grow_value(state, record, side, n);
}

int32_t card_grow_values(card_battle_state* state, card_screen*) {
    int32_t any = 0;
    for (int32_t side = 0; side < CARD_SIDES; side++) {
        int32_t count = record_count(state, side);
        if (count == 0) continue;
        // The result tells whether there are records on the table at all, not whether a value
        // grew.
        any = 1;
        for (int32_t k = 0; k < count; k++) card_grow_record(state, &state->records[side].records[k], side);
    }
    return any;
}

void card_side_totals(card_battle_state* state, int32_t side) {
    card_battle_player& p = state->players[side];
    // The sums start from zero and replace the old totals, so this has to run again after any
    // change to the record values.
    int16_t first = 0, second = 0;
    for (int32_t k = 0; k < record_count(state, side); k++) {
        const card_play_record& r = state->records[side].records[k];
        first = (int16_t)(first + r.first_value);
        second = (int16_t)(second + r.second_value);
    }
    p.first_total = first;
    p.second_total = second;
}

int32_t card_set_step(card_battle_state* state, card_screen* screen) {
    switch (state->command_substep) {
    case 0:
        card_start_action(state, ACTION_PUT_DOWN);
        state->command_substep = 1;
        return 0;
    case 1:
        state->funcs.play_selected(state, 0);
        screen->card_screen_set_panel_value(screen, 0, 6, state->players[0].hand_count);
        state->command_substep = 2;
        return 0;
    case 2:
        // Side 0's cards are already down at this point. card_play_selected reads the same marks
        // whichever side it serves, so side 0's have to be used before side 1's choice begins.
        card_order_hand(state);
        card_start_action(state, ACTION_COMPUTER_PUTS);
        state->command_substep = 3;
        return 0;
    case 3:
        state->funcs.play_selected(state, 1);
        // Growing waits until both sides have put their cards down, because the amounts count the
        // records of both sides and the cards left in hand. The totals follow, since they add up
        // the grown values.
        card_grow_values(state, screen);
        card_side_totals(state, 0);
        card_side_totals(state, 1);
        screen->card_screen_set_panel_value(screen, 1, 6, state->players[1].hand_count);
        state->command_substep = 4;
        return 0;
    case 4:
        card_start_action(state, ACTION_COUNT_UP);
        state->command_substep = 5;
        return 0;
    default: return 1;
    }
}

// Looks for the next run of three or more equal cards that has a series value. The start and the
// result are positions in the sorted order, not table places, so the caller passes the result back
// to continue after the run; -1 means there is no further one.
int32_t card_find_series(card_battle_state* state, int32_t side, int32_t start) {
    int32_t count = record_count(state, side);
    const card_play_record* records = state->records[side].records;
    // The side's places, ordered by card index; equal cards keep their order.
    int32_t order[CARD_RECORDS_PER_SIDE];
    for (int32_t k = 0; k < count; k++) order[k] = k;
    std::stable_sort(order, order + count, [&](int32_t a, int32_t b) {
        return card_index(state, records[a].slot) < card_index(state, records[b].slot);
    });
    int32_t i = start < 0 ? 0 : start;
    while (i < count) {
        int32_t index = card_index(state, records[order[i]].slot);
        int32_t end = i + 1;
        while (end < count && card_index(state, records[order[end]].slot) == index) end++;
        int32_t value = series_value(state, records[order[i]].slot);
        // Card indexes 7, 3, 7, 7 sort to places 1, 0, 2, 3. The single 3 is skipped, the run from
        // position 1 to 4 sets the flags of places 0, 2 and 3, and 4 is returned.
        if (end - i >= SERIES_RUN && value != 0) {
            // Flags and mode are written only when a series is found; after a result of -1 they
            // still hold what was there before.
            memset(state->work.choice_flags, 0, (size_t)count);
            for (int32_t j = i; j < end; j++) state->work.choice_flags[order[j]] = 1;
            state->work.mode = value;
            return end;
        }
        i = end;
    }
    return -1;
}

// The substeps do not run in number order. After 0, 1, 2, 8 and 9 come 3 to 7 and then 10 when
// both sides have cards, otherwise 10 or 11 directly. From 11 they run on to 17, which branches to
// 18 for another bout or 19 for the end of the match. The result is 0 while the battle goes on, 1
// when another bout follows and 2 when the match is over.
int32_t card_battle_step(card_battle_state* state, card_screen* screen) {
    // Both references point into the state, so a substep set by win_blink or
    // decide_without_strikes is the same one that the cases here set.
    int32_t& counter = state->command_counter;
    uint8_t& sub = state->command_substep;
    switch (sub) {
    case 0:
        if (screen->panels[0].done == CARD_PANEL_ENTERED && state->view_state == 0) {
            sub = 1;
            counter = 0;
        }
        return 0;
    case 1:
    case 2: {
        int32_t side = sub - 1;
        // The counter serves as the search position, and the substep stays while series are found,
        // so each gets its own action. Two runs of three cards take it from 0 to 3, then 6, then
        // -1, after which it is cleared for the next user.
        counter = card_find_series(state, side, counter);
        if (counter >= 0) {
            card_start_action(state, ACTION_SERIES + side);
            return 0;
        }
        sub = side == 0 ? 2 : 8;
        counter = 0;
        return 0;
    }
    case 3:
        // The key is read only once the popup is fully open, so an earlier press cannot dismiss
        // it.
        if (screen->popups[POPUP].state == CARD_RECORD_OPEN) sub = 4;
        return 0;
    case 4:
        if (card_confirm_or_cancel()) {
            screen->card_screen_hide_popup(screen, POPUP);
            sub = 5;
        }
        return 0;
    case 5:
        if (screen->popups[POPUP].state == CARD_RECORD_IDLE) sub = 6;
        return 0;
    case 6:
        card_start_action(state, ACTION_STRIKE);
        sub = 7;
        return 0;
    case 7:
        card_start_action(state, ACTION_STRIKE + 1);
        sub = 10;
        counter = 0;
        return 0;
    case 8:
        // Changed from the console, which stayed in this step for ever without a remembered
        // card and wrapped a count of 0 to 255 more rounds: with nothing to count the step
        // goes on.
        if (state->remembered_card == 0 || state->remembered_count == 0) {
            sub = 9;
            return 0;
        }
        card_start_action(state, ACTION_REMEMBERED);
        state->remembered_count--;
        // A count of 2 starts the action twice: the first call leaves 1 and stays here, the second
        // leaves 0 and goes on to 9.
        sub = state->remembered_count != 0 ? 8 : 9;
        return 0;
    case 9:
        // Strikes need cards on both sides; with one side or both empty the totals decide at once.
        if (record_count(state, 0) != 0 && record_count(state, 1) != 0) {
            show_popup(screen, MESSAGE_STRIKES);
            sub = 3;
            return 0;
        }
        decide_without_strikes(state);
        return 0;
    case 10:
        // The winner is worked out from the totals as they stand after the strike actions. The
        // strict comparison below sends a tie the same way as bout_winner does, to side 1.
        state->bout_winner = bout_winner(state);
        card_start_action(state, state->players[1].second_total < state->players[0].second_total ? ACTION_CLEAR_SIDE_0
                                                                                                  : ACTION_CLEAR_SIDE_1);
        sub = 11;
        counter = 0;
        return 0;
    case 11: win_blink(state, screen); return 0;
    case 12: {
        // This must agree with the choice made in win_blink, so the totals may not change until
        // the message is closed; otherwise the wait would be for a display that was not opened.
        bool open = state->bout_winner != 0 && totals_equal(state) ? screen->banner.state == CARD_RECORD_OPEN
                                                                    : screen->popups[POPUP].state == CARD_RECORD_OPEN;
        if (open) sub = 13;
        return 0;
    }
    case 13:
        if (!card_confirm_or_cancel()) return 0;
        if (state->bout_winner != 0 && totals_equal(state)) screen->card_screen_hide_banner(screen);
        else screen->card_screen_hide_popup(screen, POPUP);
        sub = 14;
        return 0;
    case 14:
        // Both are tested, so it does not matter which of the two showed the result.
        if (screen->banner.state == CARD_RECORD_IDLE && screen->popups[POPUP].state == CARD_RECORD_IDLE) {
            screen->card_screen_show_banner(screen, BANNER_NEXT, 0, 0, 1);
            sub = 15;
        }
        return 0;
    case 15:
        if (screen->banner.state == CARD_RECORD_OPEN) sub = 16;
        return 0;
    case 16:
        if (card_confirm_or_cancel()) {
            screen->card_screen_hide_banner(screen);
            sub = 17;
        }
        return 0;
    case 17:
        if (screen->banner.state != CARD_RECORD_IDLE) return 0;
        if (state->players[0].bouts_won >= BOUTS_TO_WIN) {
            sound_module.sound_play(CARD_VICTORY_MUSIC);
            show_popup(screen, MESSAGE_MATCH_WON);
            state->player_lost = 0;
            sub = 19;
        } else if (state->players[1].bouts_won >= BOUTS_TO_WIN) {
            show_popup(screen, MESSAGE_MATCH_LOST);
            state->player_lost = 1;
            sub = 19;
        } else {
            sub = 18;
        }
        return 0;
    case 18:
        card_start_action(state, state->bout_winner == 1 ? ACTION_BOUT_END + 1 : ACTION_BOUT_END);
        sub = 26;
        return 0;
    case 19:
        if (screen->popups[POPUP].state == CARD_RECORD_OPEN) sub = 20;
        return 0;
    case 20:
        if (!card_confirm_or_cancel()) return 0;
        // The last bout's winner is also the match's winner. After a loss the popup stays up and
        // the match ends without the reward banner.
        if (state->bout_winner == 1) {
            sub = 25;
            return 0;
        }
        screen->card_screen_hide_popup(screen, POPUP);
        sub = 21;
        counter = 0;
        return 0;
    case 21:
        if (screen->popups[POPUP].state != CARD_RECORD_IDLE) return 0;
        // The counter, cleared in substep 20, lets the panels and the table view be sent away once
        // while this substep keeps waiting for them.
        if (counter == 0) {
            cardgame_8009DEC4(state, screen);
            counter = 1;
        }
        if (screen->panels[0].done == 0 && state->view_state == 0) {
            screen->card_screen_show_banner(screen, state->reward_item, 0, 0, 3);
            sub = 22;
        }
        return 0;
    case 22:
        if (screen->banner.state == CARD_RECORD_OPEN) sub = 23;
        return 0;
    case 23:
        if (card_confirm_or_cancel()) sub = 25;
        return 0;
    // Substeps 25 and 26 stay where they are, so a repeated call gives the same result.
    case 25: return 2;
    case 26: return 1;
    default: return 0;
    }
}

void cardgame_800A19F8(card_battle_player* player) {
    // Made safe: the hand goes back only into the deck list's used places, never in front of it.
    int32_t n = std::min<int32_t>(player->hand_count, player->deck_position);
    // With 5 hand cards and deck position 3, hand[0] to hand[2] go back and the last two are
    // dropped.
    if (n < player->hand_count)
        port_log("cardgame: %d hand cards do not fit above deck position %d: %d dropped", player->hand_count,
                 player->deck_position, player->hand_count - n);
    // Going backwards keeps the hand's order in the deck: from position 5, three cards land at 4,
    // 3 and 2, with hand[0] at the new position 2, the first of the remaining cards.
    for (int32_t i = n - 1; i >= 0; i--) player->deck[--player->deck_position] = player->hand[i];
    player->deck_remaining = (int16_t)(player->deck_remaining + n);
    player->hand_count = 0;
}

void card_next_bout(card_battle_state* state, card_screen* screen) {
    cardgame_800A19F8(&state->players[0]);
    card_return_hand(state);
    for (int32_t i = 0; i < CARD_DECK_CARDS; i++) state->deck_order[i].position = (uint8_t)i;
    // The shuffle has to follow the return of the hand, which moves the deck position and the
    // remaining count. It mixes the returned cards with the rest and leaves the places in front of
    // the position alone.
    state->funcs.shuffle(state, state->players[0].deck_position, state->players[0].deck_remaining);
    state->remembered_card = 0;
    state->remembered_count = 0;
    // The bout's totals are cleared before the counters are shown; bouts_won is kept, as it
    // decides the match.
    for (card_battle_player& p : state->players) p.first_total = p.second_total = 0;
    card_show_counters(state, screen);
    state->bout_number++;
    card_count_available(state);
}
