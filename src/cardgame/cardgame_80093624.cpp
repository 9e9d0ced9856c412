// Strikes, totals and the bout's end. Each side has a first total (the sum of its play records'
// first values) and a second total (of their second values): the battle recomputes them, adds a
// series bonus, lets one side's first total strike the other side's second total, exchanges the
// two sides' totals, and ends the bout by discarding a row and counting the hands back.
#include <algorithm>

#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_8008D938.h"
#include "src/cardgame/cardgame_8008E5B0.h"
#include "src/main/draw_objects.h"
#include "src/main/records.h"
#include "src/main/sound.h"

namespace {

enum : int32_t {
    PANEL_DECK_REMAINING = 5,
    PANEL_HAND_COUNT = 6,
    PANEL_FIRST_TOTAL = 8,
    PANEL_SECOND_TOTAL = 9,
    // The strike timer counts calls, not ticks. A strike runs 28 counts per striking record plus a
    // tail of 25, while jumps start every 27 counts. With 3 records the jumps start at 0, 27 and
    // 54, the totals settle at 84 and the step closes once the timer passes 109.
    STRIKE_PERIOD = 28,
    STRIKE_JUMP_EVERY = 27,
    STRIKE_COUNT_AFTER = 15,
    STRIKE_TAIL = 25,
    STRIKE_JUMP_FRAMES = 6,
    STRIKE_SPREAD = 0x1480,
    STRIKE_Y = 0x6100,
    STRIKE_Y_SIDE0 = 0x5500,
    STRIKE_Y_SIDE1 = 0x6D00,
    RESULT_CARD = 17,
    RESULT_X = 0x8300,
    RESULT_Y = 0x6100,
    RESULT_FACE_FRAME = 5,
    SERIES_BONUS_FROM = 4,
    SERIES_BONUS = 20,
    SERIES_FALLBACK_NUMBER = 315,
    SERIES_FALLBACK_SLOT = 87,
    SERIES_FIRST_SLOT = 89,
    SERIES_SLOTS_FROM = 90,
    ZOOM_FRAMES = 10,
    GLOW_AT = 21,
    POPUP_SERIES = 2,
    POPUP_SERIES_STYLE = 1,
    POPUP_X = 130,
    POPUP_TICKS = 90,
    MERGE_COUNT_TICKS = 20,
    SWAP_COUNT_TICKS = 15,
    TOTALS_COUNT_TICKS = 15,
    SWAP_MESSAGE = 45,
    FOLD_FRAMES = 4,
    ROUND_END_AT = 61,
    ROUND_PACE = 3,
    POPUP_RESULT = 5,
    POPUP_RESULT_STYLE = 5,
    RESULT_MESSAGE = 20,
    POPUP_RESULT_Y = 110,
    // Indices into work.words, whose meaning changes with the action and even within one:
    // card_round_end_step first counts records in WORD_1, then keeps side 0's hand there. An open
    // function must therefore set the words its step reads.
    WORD_1 = 0,
    WORD_2 = 1,
    WORD_3 = 2,
    WORD_4 = 3,
};
enum : uint32_t { SOUND_COUNT = 0x800452C6 };
enum : uint8_t { HIGHLIGHT_SECOND_COLOUR = 4 };

// The series popup's y by screen position and side.
constexpr int32_t series_popup_y[2][CARD_SIDES] = {{191, 29}, {203, 17}};

// Shows the given numbers without touching the players' totals, so a running count can display
// in-between values while the stored totals stay fixed.
void show_totals(card_screen* screen, int32_t side, int32_t first, int32_t second) {
    screen->card_screen_set_panel_value(screen, side, PANEL_FIRST_TOTAL, first);
    screen->card_screen_set_panel_value(screen, side, PANEL_SECOND_TOTAL, second);
}

void show_totals(card_battle_state* state, card_screen* screen, int32_t side) {
    const card_battle_player& p = state->players[side];
    show_totals(screen, side, p.first_total, p.second_total);
}

// The records of a side whose choice flag is set, through f(index).
template <typename F> void for_flagged(card_battle_state* state, int32_t side, F f) {
    // The flags are indexed by record place alone, not by side, so they describe one side's row at
    // a time. The second bound keeps the index inside the record array even if count is larger.
    const card_side_records& rs = state->records[side];
    for (int32_t j = 0; j < rs.count && j < CARD_RECORDS_PER_SIDE; j++)
        if (state->work.choice_flags[j]) f(j);
}

int32_t add_capped(int32_t a, int32_t b) { return std::min<int32_t>(a + b, CARD_COUNTER_MAX); }

// The card slot that shows the series' card number (the mode word), else the fixed slot of
// number 315 (and the mode word becomes 315).
int32_t series_card_slot(card_battle_state* state) {
    // The mode word holds a number counted from 1 and slot_map numbers counted from 0, hence the +
    // 1: mode 120 matches a slot whose map entry is 119. The fallback overwrites mode, and
    // card_merge_step later passes that word to the popup, so the picture and the popup agree.
    card_action_work& w = state->work;
    if (state->slot_count >= SERIES_SLOTS_FROM) {
        for (int32_t o = SERIES_FIRST_SLOT; o < state->slot_count && o < CARD_MATCH_SLOTS; o++)
            if (state->slot_map[o] + 1 == w.mode) return o;
    }
    w.mode = SERIES_FALLBACK_NUMBER;
    return SERIES_FALLBACK_SLOT;
}

struct side_sums {
    int32_t first, second;
};
// Adds up both values of a side's records without the cap that add_capped applies in the merge. An
// empty row gives 0 and 0.
side_sums record_sums(const card_battle_state* state, int32_t side) {
    side_sums s{0, 0};
    const card_side_records& rs = state->records[side];
    for (int32_t j = 0; j < rs.count && j < CARD_RECORDS_PER_SIDE; j++) {
        s.first += rs.records[j].first_value;
        s.second += rs.records[j].second_value;
    }
    return s;
}

} // namespace

// Gives the value at step k of n on the way from a to b; note that the target comes first.
// Example: b 40, a 10, n 20, k 5 gives 10 + 5 * 30 / 20 = 17, as the division drops the fraction.
// The clamp holds the result at b when k runs past n, and n of 0 returns b before the division.
int32_t card_interpolate(int32_t b, int32_t a, int32_t n, int32_t k) {
    if (k == n || a == b || n == 0) return b;
    int32_t v = a + k * (b - a) / n;
    return b > a ? std::min(v, b) : std::max(v, b);
}

// Settles the strike at once and leaves the step function only the display. The other side's
// second total drops here, never below 0; the old value is kept in WORD_3 in 1/256 units so that
// the panel can count down smoothly. The striker's stored first total is not changed.
void card_attack_open(card_battle_state* state, card_screen*, int32_t side, int32_t) {
    card_action_work& w = state->work;
    card_battle_player& s = state->players[side];
    card_battle_player& o = state->players[1 - side];
    w.timer = 0;
    w.words[WORD_1] = 0;
    int32_t first = s.first_total;
    int32_t second = o.second_total;
    w.words[WORD_2] = first;
    w.words[WORD_3] = second * 256;
    o.second_total = (int16_t)std::max<int32_t>(second - first, 0);
    int32_t n = state->records[side].count;
    // WORD_4 is the loss per count in 1/256 units. Counting covers timers 16 to 28 * n - 1, which
    // is n * 28 - 16 counts. Example: first 30 against second 50 with 2 records loses 30 * 256 /
    // 40 = 192 a count, and 40 counts take off exactly 30. An empty row would make the divisor
    // negative, so it gets 1 instead.
    w.words[WORD_4] = n == 0 ? 1 : std::max<int32_t>((second - o.second_total) * 256 / (n * STRIKE_PERIOD - 16), 1);
    w.step = 1;
}

// Plays the strike that card_attack_open has already settled, one timer count per call. It returns
// 0 while running and 1 from the call after step becomes 2.
int32_t card_attack_step(card_battle_state* state, card_screen* screen, int32_t side, int32_t) {
    card_action_work& w = state->work;
    if (w.step != 1) return 1;
    int32_t other = 1 - side;
    int32_t t = w.timer;
    int32_t n = state->records[side].count;
    int32_t other_count = state->records[other].count;
    // WORD_1 is both the number of records that have jumped and the index of the next one, so the
    // jumps stop once the row is used up.
    if (t % STRIKE_JUMP_EVERY == 0 && w.words[WORD_1] < n) {
        int32_t sprite = card_record_sprite(side, w.words[WORD_1]);
        // The landing point moves one spread for each further record in the struck row, starting
        // from place 0 for a single record. With an empty row it lies one spread before place 0.
        int32_t x = card_record_place_x(0) + (other_count - 1) * STRIKE_SPREAD;
        int32_t y = main_screen_pos == 0 ? STRIKE_Y : side == 0 ? STRIKE_Y_SIDE0 : STRIKE_Y_SIDE1;
        screen->card_screen_present_card(screen, sprite, STRIKE_JUMP_FRAMES, x, y);
        screen->cards[sprite].busy = 1;
        w.words[WORD_1]++;
    }
    if (t > STRIKE_COUNT_AFTER) {
        int32_t first = w.words[WORD_2];
        int32_t final_second = state->players[other].second_total * 256;
        int32_t shown_first = 0;
        // For an empty row this test is false from the start, so the totals go straight to their
        // final values.
        if (t < STRIKE_PERIOD * n) {
            // The drop per count is a whole number of at least 1 and is multiplied by the timer
            // itself, so the count starts part of the way down. Example: 60 with one record drops
            // 60 / 57 + 1 = 2 a count, shows 28 at timer 16 and 6 at 27, then 0 from 28 on.
            shown_first = std::max<int32_t>(first - (first / (56 * n + 1) + 1) * t, 0);
            w.words[WORD_3] = std::max<int32_t>(w.words[WORD_3] - w.words[WORD_4], final_second);
        } else {
            // Lands on the exact result, since the rounded-down rate in WORD_4 can leave a small
            // remainder.
            w.words[WORD_3] = final_second;
        }
        screen->card_screen_set_panel_value(screen, side, PANEL_FIRST_TOTAL, shown_first);
        screen->card_screen_set_panel_value(screen, other, PANEL_SECOND_TOTAL, w.words[WORD_3] / 256);
    }
    if ((screen->busy_flags & CARD_BUSY_PRESENTED) && other_count > 0)
        for (int32_t j = 0; j < other_count && j < CARD_RECORDS_PER_SIDE; j++)
            screen->card_screen_shake_card(screen, card_record_sprite(other, j));
    w.timer++;
    if (w.timer > STRIKE_PERIOD * n + STRIKE_TAIL) w.step = 2;
    return 0;
}

// Prepares the card that stands for the flagged records. The choice flags and the mode word must
// be set beforehand, and the flags must stay unchanged through step 2 of card_merge_step, which
// walks the same records again. The totals themselves change only in step 8.
void card_merge_open(card_battle_state* state, card_screen* screen, int32_t side, int32_t) {
    card_action_work& w = state->work;
    int32_t first = 0, second = 0, added = 0;
    for_flagged(state, side, [&](int32_t j) {
        const card_play_record& r = state->records[side].records[j];
        first = add_capped(first, r.first_value);
        second = add_capped(second, r.second_value);
        added++;
    });
    // Four or more flagged records earn the bonus on both sums. Four records of 10 and 5 give 40
    // and 20, then 60 and 40, subject to the cap.
    if (added >= SERIES_BONUS_FROM) {
        first = add_capped(first, SERIES_BONUS);
        second = add_capped(second, SERIES_BONUS);
    }
    w.words[WORD_2] = first;
    w.words[WORD_3] = second;
    int32_t slot = series_card_slot(state);
    screen->card_screen_init_card(screen, RESULT_CARD, RESULT_X, RESULT_Y);
    screen->card_screen_set_card_picture(screen, RESULT_CARD, slot);
    card_sprite& c = screen->cards[RESULT_CARD];
    c.face_frame = RESULT_FACE_FRAME;
    c.left_number = (uint8_t)first;
    c.right_number = (uint8_t)second;
    // The card starts with no width, so it stays flat until step 2 of card_merge_step zooms it
    // open.
    c.scale_x = 0;
    for_flagged(state, side, [&](int32_t j) { screen->cards[card_record_sprite(side, j)].highlight |= HIGHLIGHT_SECOND_COLOUR; });
    w.timer = 0;
    w.step = 1;
}

// Runs the merge as a chain of waits: records glow, the result card opens, the popup shows, the
// card glows and the totals count up. Each animation is started in one step and awaited in the
// next. It returns 1 only when the result card has closed again.
int32_t card_merge_step(card_battle_state* state, card_screen* screen, int32_t side, int32_t) {
    card_action_work& w = state->work;
    card_battle_player& p = state->players[side];
    switch (w.step) {
    case 1:
        w.timer += card_ticks();
        if (w.timer >= GLOW_AT) {
            w.step = 2;
            // WORD_4 names the sprite that step 2 waits for. It ends as the last flagged record,
            // which was the last to start glowing; with no flags it stays at the result card, so
            // the wait still has a valid sprite.
            w.words[WORD_4] = RESULT_CARD;
            for_flagged(state, side, [&](int32_t j) {
                screen->card_screen_glow_card(screen, card_record_sprite(side, j));
                w.words[WORD_4] = card_record_sprite(side, j);
            });
        }
        return 0;
    case 2:
        if (!card_sprite_at_rest(screen, w.words[WORD_4])) return 0;
        screen->card_screen_zoom_card(screen, RESULT_CARD, ZOOM_FRAMES, DRAW_SCALE_ONE, DRAW_SCALE_ONE);
        w.step = 3;
        for_flagged(state, side,
                    [&](int32_t j) { screen->cards[card_record_sprite(side, j)].highlight &= (uint8_t)~HIGHLIGHT_SECOND_COLOUR; });
        return 0;
    case 3:
        if (card_sprite_at_rest(screen, RESULT_CARD)) {
            screen->card_screen_show_popup(screen, POPUP_SERIES, POPUP_SERIES_STYLE, w.mode, POPUP_X,
                                           series_popup_y[main_screen_pos ? 1 : 0][side]);
            w.step = 4;
        }
        return 0;
    case 4:
        if (screen->popups[POPUP_SERIES].state == CARD_RECORD_OPEN) {
            // The timer is loaded only once the popup is open, so the 90 ticks do not include its
            // opening. A button press ends the wait early.
            w.timer = POPUP_TICKS;
            w.step = 5;
        }
        return 0;
    case 5:
        w.timer -= card_ticks();
        if (w.timer <= 0 || card_confirm_or_cancel()) {
            screen->card_screen_hide_popup(screen, POPUP_SERIES);
            w.step = 6;
        }
        return 0;
    case 6:
        if (screen->popups[POPUP_SERIES].state == CARD_RECORD_IDLE) {
            screen->card_screen_glow_card(screen, RESULT_CARD);
            w.step = 7;
        }
        return 0;
    case 7:
        if (card_sprite_at_rest(screen, RESULT_CARD)) {
            w.timer = 0;
            w.step = 8;
        }
        return 0;
    case 8:
        w.timer += card_ticks();
        // The stored totals stay at their old values during the count because each call
        // interpolates from them. With total 30, gain 20 and timer 10 the panel shows 40. Storing
        // the sum earlier would add the gain twice on the panel.
        if (w.timer < MERGE_COUNT_TICKS) {
            show_totals(screen, side,
                        card_interpolate(p.first_total + w.words[WORD_2], p.first_total, MERGE_COUNT_TICKS, w.timer),
                        card_interpolate(p.second_total + w.words[WORD_3], p.second_total, MERGE_COUNT_TICKS, w.timer));
            return 0;
        }
        p.first_total = (int16_t)(p.first_total + w.words[WORD_2]);
        p.second_total = (int16_t)(p.second_total + w.words[WORD_3]);
        show_totals(state, screen, side);
        screen->card_screen_zoom_card(screen, RESULT_CARD, ZOOM_FRAMES, 0, DRAW_SCALE_ONE);
        w.step = 9;
        return 0;
    case 9:
        if (!card_sprite_at_rest(screen, RESULT_CARD)) return 0;
        w.step = 10;
        return 1;
    default: return 1;
    }
}

void card_swap_totals_open(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    screen->card_screen_init_card(screen, RESULT_CARD, RESULT_X, RESULT_Y);
    // remembered_card counts from 1 and the picture slot from 0, so 12 selects slot 11.
    screen->card_screen_set_card_picture(screen, RESULT_CARD, state->remembered_card - 1);
    screen->cards[RESULT_CARD].scale_x = 0;
    screen->card_screen_zoom_card(screen, RESULT_CARD, ZOOM_FRAMES, DRAW_SCALE_ONE, DRAW_SCALE_ONE);
    state->work.step = 1;
}

// Exchanges both pairs of totals in one count, then holds a banner until the player presses a
// button. Unlike the popup in card_merge_step, this banner has no time limit.
int32_t card_swap_totals_step(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    card_action_work& w = state->work;
    card_battle_player* p = state->players;
    switch (w.step) {
    case 1:
        if (card_sprite_at_rest(screen, RESULT_CARD)) {
            screen->card_screen_glow_card(screen, RESULT_CARD);
            w.step = 2;
        }
        return 0;
    case 2:
        if (card_sprite_at_rest(screen, RESULT_CARD)) {
            w.timer = 0;
            w.step = 3;
        }
        return 0;
    case 3:
        w.timer += card_ticks();
        if (w.timer < SWAP_COUNT_TICKS) {
            for (int32_t side = 0; side < CARD_SIDES; side++) {
                const card_battle_player& from = p[side];
                const card_battle_player& to = p[1 - side];
                // Each side counts from its own total to the other's. With 40 and 10 at timer 5 of
                // 15, side 0 shows 30 and side 1 shows 20.
                show_totals(screen, side, card_interpolate(to.first_total, from.first_total, SWAP_COUNT_TICKS, w.timer),
                            card_interpolate(to.second_total, from.second_total, SWAP_COUNT_TICKS, w.timer));
            }
            return 0;
        }
        // The swap waits until the count is over, since the loop above reads the old totals as its
        // start and end points on each call.
        std::swap(p[0].first_total, p[1].first_total);
        std::swap(p[0].second_total, p[1].second_total);
        for (int32_t side = 0; side < CARD_SIDES; side++) show_totals(state, screen, side);
        screen->card_screen_zoom_card(screen, RESULT_CARD, ZOOM_FRAMES, 0, DRAW_SCALE_ONE);
        w.step = 4;
        return 0;
    case 4:
        if (card_sprite_at_rest(screen, RESULT_CARD)) {
            screen->card_screen_show_banner(screen, SWAP_MESSAGE, 0, 0, 1);
            w.step = 5;
        }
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
        if (screen->banner.state == CARD_RECORD_IDLE) w.step = 8;
        return 0;
    default: return 1;
    }
}

void card_totals_open(card_battle_state* state, card_screen*, int32_t, int32_t) {
    card_action_work& w = state->work;
    w.step = 1;
    w.timer = 0;
    for (int32_t& word : w.words) word = 0;
}

// Brings the stored totals in line with the records. The targets are summed once in step 1 and
// kept in words as first and second of side 0, then of side 1, which is why later steps use 2 *
// side and 2 * side + 1.
int32_t card_totals_step(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    card_action_work& w = state->work;
    card_battle_player* p = state->players;
    switch (w.step) {
    case 1: {
        side_sums s0 = record_sums(state, 0), s1 = record_sums(state, 1);
        w.words[WORD_1] = s0.first;
        w.words[WORD_2] = s0.second;
        w.words[WORD_3] = s1.first;
        w.words[WORD_4] = s1.second;
        if (s0.first == p[0].first_total && s0.second == p[0].second_total && s1.first == p[1].first_total &&
            s1.second == p[1].second_total) {
            // Totals that already match skip the count and its sound; the next call returns 1.
            w.step = 4;
        } else {
            w.timer = 0;
            w.step = 2;
        }
        return 0;
    }
    case 2:
        w.timer += card_ticks();
        if (w.timer < TOTALS_COUNT_TICKS) {
            sound_module.sound_play(SOUND_COUNT);
            for (int32_t side = 0; side < CARD_SIDES; side++) {
                int32_t first = w.words[2 * side], second = w.words[2 * side + 1];
                show_totals(screen, side, card_interpolate(first, p[side].first_total, TOTALS_COUNT_TICKS, w.timer),
                            card_interpolate(second, p[side].second_total, TOTALS_COUNT_TICKS, w.timer));
            }
            return 0;
        }
        for (int32_t side = 0; side < CARD_SIDES; side++) {
            p[side].first_total = (int16_t)w.words[2 * side];
            p[side].second_total = (int16_t)w.words[2 * side + 1];
            show_totals(state, screen, side);
        }
        w.step = 3;
        return 0;
    case 3: w.step = 4; return 0;
    default: return 1;
    }
}

void card_round_end_open(card_battle_state* state, card_screen*, int32_t, int32_t) {
    card_action_work& w = state->work;
    w.step = 1;
    w.timer = 0;
    for (int32_t& word : w.words) word = 0;
    // The step function uses mode as its pace counter, so a card number left there by another
    // action must be cleared. A leftover 315 would run the pace loop 105 times on the first call
    // and discard the row at once.
    w.mode = 0;
}

// Discards the given side's row, then shows both hands being counted back into the decks, then the
// result popup, and finally moves the panels out. Pace gathers ticks and each 3 of them pay for
// one move; the remainder carries over, so uneven ticks do not change the average speed.
int32_t card_round_end_step(card_battle_state* state, card_screen* screen, int32_t side, int32_t) {
    card_action_work& w = state->work;
    int32_t& pace = w.mode;
    switch (w.step) {
    case 1: {
        card_side_records& rs = state->records[side];
        while (pace > 2) {
            if (w.words[WORD_1] < rs.count && w.words[WORD_1] < CARD_RECORDS_PER_SIDE) {
                screen->card_screen_zoom_card(screen, card_record_sprite(side, w.words[WORD_1]), FOLD_FRAMES, 0, DRAW_SCALE_ONE);
                card_field_to_discard(state, screen, side, w.words[WORD_1]);
                w.words[WORD_1]++;
            }
            pace -= ROUND_PACE;
        }
        w.timer += card_ticks();
        pace += card_ticks();
        // The step lasts at least 61 ticks even for an empty or short row, which leaves the last
        // card time to fold. Only then do the words change from record counter to hand and deck
        // counts.
        if (w.timer >= ROUND_END_AT) {
            rs.count = 0;
            w.timer = 0;
            // These are copies for the panels; the count below does not write to the players'
            // hand_count or deck_remaining.
            w.words[WORD_1] = state->players[0].hand_count;
            w.words[WORD_2] = state->players[0].deck_remaining;
            w.words[WORD_3] = state->players[1].hand_count;
            w.words[WORD_4] = state->players[1].deck_remaining;
            pace = 0;
            w.step = 2;
        }
        return 0;
    }
    case 2:
        while (pace > 2) {
            for (int32_t s = 0; s < CARD_SIDES; s++) {
                int32_t& hand = w.words[2 * s];
                // A side whose hand has reached 0 stands still while the other goes on. Hands of 3
                // and 5 take five moves, and side 0 stops after the third.
                if (hand >= 1) {
                    hand--;
                    w.words[2 * s + 1]++;
                }
            }
            sound_module.sound_play(SOUND_COUNT);
            for (int32_t s = 0; s < CARD_SIDES; s++) {
                screen->card_screen_set_panel_value(screen, s, PANEL_HAND_COUNT, w.words[2 * s]);
                screen->card_screen_set_panel_value(screen, s, PANEL_DECK_REMAINING, w.words[2 * s + 1]);
            }
            pace -= ROUND_PACE;
        }
        pace += card_ticks();
        // Both hands must be at 0. If they were empty from the start, the popup opens on the first
        // call, before any move or sound.
        if (w.words[WORD_1] == 0 && w.words[WORD_3] == 0) {
            screen->card_screen_show_popup(screen, POPUP_RESULT, POPUP_RESULT_STYLE, RESULT_MESSAGE, 0, POPUP_RESULT_Y);
            w.step = 3;
        }
        return 0;
    case 3:
        if (screen->popups[POPUP_RESULT].state == CARD_RECORD_OPEN) w.step = 4;
        return 0;
    case 4:
        if (card_confirm_or_cancel()) {
            screen->card_screen_hide_popup(screen, POPUP_RESULT);
            w.step = 5;
        }
        return 0;
    case 5:
        if (screen->popups[POPUP_RESULT].state == CARD_RECORD_IDLE) {
            screen->card_screen_panels_out(screen);
            w.step = 6;
        }
        return 0;
    case 6:
        // The first panel alone is watched as the sign that the panels have left; the call after
        // that returns 1.
        if (screen->panels[0].state == CARD_PANEL_IDLE) w.step = 7;
        return 0;
    default: return 1;
    }
}
