// The handlers of the card rules' action codes that the interpreter starts (an entry routine
// and a per-frame routine each, both with the state, the screen and two arguments), and the
// card battle's steps that the turn flow calls.
#pragma once
#include <cstdint>

#include "src/cardgame/card_battle.h"

struct card_screen;

using card_open_fn = void (*)(card_battle_state* state, card_screen* screen, int32_t a, int32_t b);
// 0 while it runs; a chooser's routine gives -1 while it runs.
using card_step_fn = int32_t (*)(card_battle_state* state, card_screen* screen, int32_t a, int32_t b);

#define CARD_OPEN(name) void name(card_battle_state* state, card_screen* screen, int32_t a, int32_t b)
#define CARD_STEP(name) int32_t name(card_battle_state* state, card_screen* screen, int32_t a, int32_t b)

// First player and notices; question and card list; play-record panels and tally.
CARD_OPEN(card_phase_notice_start); CARD_STEP(card_phase_notice_step);
CARD_OPEN(card_pick_first_player);  CARD_STEP(card_pick_first_step);
CARD_OPEN(card_ask_start);          CARD_STEP(card_ask_step);
CARD_OPEN(card_list_start);         CARD_OPEN(card_list_start_count); CARD_STEP(card_list_step);
CARD_OPEN(card_record_pick_start);  CARD_STEP(card_record_pick_step);
CARD_OPEN(card_tally_start);        CARD_STEP(card_tally_step);
CARD_OPEN(card_review_start);       CARD_STEP(card_review_step);
// The choosers: card list choice and play confirmation.
CARD_OPEN(card_choice_open);        CARD_OPEN(card_choice_open_hand); CARD_STEP(card_choice_step);
CARD_OPEN(card_confirm_open);       CARD_STEP(card_confirm_step);
CARD_OPEN(card_counter_confirm_open); CARD_STEP(card_counter_confirm_step);
CARD_OPEN(card_target_confirm_open); CARD_STEP(card_target_confirm_step);
// The computer's picks inside the rules.
CARD_STEP(card_ai_select_plays);    CARD_STEP(card_ai_pick_by_value);
CARD_STEP(card_ai_pick_own_deck);   CARD_STEP(card_ai_pick_opponent_deck);
// Choice flags by category and the counters.
CARD_STEP(card_mark_list_by_category); CARD_STEP(card_mark_field_by_category);
CARD_OPEN(card_points_change_open); CARD_STEP(card_points_change_step);
CARD_OPEN(card_points_drain_open);  CARD_STEP(card_points_drain_step);
// Play records: values, leaving and entering the table.
CARD_OPEN(card_field_flash_open);   CARD_STEP(card_wait_ticks);
CARD_STEP(card_mark_targets_by_kind); CARD_STEP(card_field_sync_stats);
CARD_OPEN(card_stat_change_open);   CARD_STEP(card_stat_change_step);
CARD_OPEN(card_field_clear_open);   CARD_STEP(card_field_clear_step);
CARD_OPEN(card_field_remove_open);  CARD_STEP(card_field_remove_step);
CARD_OPEN(card_field_leave_open);   CARD_STEP(card_field_leave_step);
CARD_OPEN(card_summon_open);        CARD_OPEN(card_play_chosen_open); CARD_STEP(card_field_enter_step);
CARD_OPEN(card_copy_open);          CARD_STEP(card_copy_step);
// Zone moves: chosen cards, drawing and the discard list.
CARD_OPEN(card_discard_chosen_open); CARD_STEP(card_discard_chosen_step);
CARD_OPEN(card_take_chosen_open);   CARD_STEP(card_take_chosen_step);
CARD_OPEN(card_discard_hand_open);  CARD_STEP(card_discard_hand_step);
CARD_OPEN(card_recycle_discard_open); CARD_STEP(card_recycle_discard_step);
CARD_OPEN(card_draw_count_open);    CARD_STEP(card_draw_mark);
CARD_OPEN(card_draw_marked_open);   CARD_STEP(card_draw_marked_step);
// The deal and the presentation of a played card.
CARD_OPEN(card_show_open);          CARD_STEP(card_show_step);
CARD_OPEN(card_deal_open);          CARD_STEP(card_deal_step);
// Six cards from each deck into the hands, laid out face down to the right of the record rows.
void card_deal_six(card_battle_state* state, card_screen* screen);
// Strikes, totals and the bout's end.
CARD_OPEN(card_attack_open);        CARD_STEP(card_attack_step);
CARD_OPEN(card_merge_open);         CARD_STEP(card_merge_step);
CARD_OPEN(card_swap_totals_open);   CARD_STEP(card_swap_totals_step);
CARD_OPEN(card_round_end_open);     CARD_STEP(card_round_end_step);
CARD_OPEN(card_totals_open);        CARD_STEP(card_totals_step);
// A value shown on the way from a to b over n steps, at step k: b at the last step or when a is
// b, else a + k (b - a) / n, never past b.
int32_t card_interpolate(int32_t b, int32_t a, int32_t n, int32_t k);
// Cancelling, the remembered card, banners and the table view.
CARD_STEP(card_note_special);
CARD_OPEN(card_panel_hide_open);    CARD_STEP(card_panel_hide_step);
CARD_OPEN(card_panel_show_open);    CARD_STEP(card_panel_show_step);
CARD_OPEN(card_banner_open);        CARD_STEP(card_banner_step);
CARD_OPEN(card_cancel_open);        CARD_STEP(card_cancel_step);
// card_cancel_step's result when the card below could not be cancelled (its owner's discard list
// is full): it stays on the stack.
enum : int32_t { CARD_CANCEL_REFUSED = 2 };

// The steps the turn flow calls: bouts and scoring, the deck menu, the choice phase, the views.
int32_t card_grow_values(card_battle_state* state, card_screen* screen); // 1 when either side has records
void card_next_bout(card_battle_state* state, card_screen* screen);
int32_t card_battle_step(card_battle_state* state, card_screen* screen); // 1 next bout, 2 match over
int32_t card_set_step(card_battle_state* state, card_screen* screen);
int32_t card_command_menu(card_battle_state* state, card_screen* screen);
int32_t card_choose(card_battle_state* state, card_screen* screen);
void card_show_counters(card_battle_state* state, card_screen* screen);
void card_view_step(card_battle_state* state, card_screen* screen);
// The five function slots of the match record.
void card_shuffle_deck(card_battle_state* state, int32_t start, int32_t count);
void card_sort_range(card_battle_state* state, int16_t* list, int32_t range, int32_t flags);
void card_play_selected(card_battle_state* state, int32_t side);
void card_record_play(card_battle_state* state, int32_t side, int32_t slot);
int32_t card_eval_combo(card_battle_state* state, int32_t side, int32_t mask);

// The computer's deck order: side 1's available end and deck tail for the bout, its hand back on
// its deck with availability marks, its hand ordered by plan group and priority.
void card_count_available(card_battle_state* state);
void card_return_hand(card_battle_state* state);
void card_order_hand(card_battle_state* state);

// The computer's card choice in a choice phase: 1 when side 1 plays the card whose hand mark it
// set (its target in the stack entry being prepared), 0 when it passes.
int32_t card_check_hand(card_battle_state* state, card_screen* screen);
