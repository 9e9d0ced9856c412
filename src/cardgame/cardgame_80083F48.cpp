// The card rules interpreter: each frame it starts the next action code (its entry routine),
// runs the current code's per-frame case and sets the action status when that case finishes.
// Codes 1 to 17 are the scripts' control codes and a few cases are carried out here; every
// other case is a handler of card_actions.h.
#include "src/cardgame/cardgame_80083F48.h"

#include "runtime/core/game_sections.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_8008BAA4.h"
#include "src/main/draw_objects.h"

namespace {

// What the action status becomes when a per-frame case finishes.
enum : uint8_t {
    // Has to stay the zero value: row_of starts from a zeroed row, so code 0, which matches no
    // branch there, never changes the action status.
    FINISH_NEVER,
    FINISH_DONE,    // status 2: the resolution step decides what follows
    FINISH_BACK,    // status 0
    FINISH_END,     // status 3: back to the battle menu
    FINISH_CHOOSER, // -1 while it runs; any other value is the chooser result, status 0
    FINISH_CHAIN,   // never finishes: hands over to the next code
};

// Arguments that the interpreter fills in when it calls a handler.
enum : int16_t {
    // These values lie far below the plain arguments in the table, so argument() can tell them
    // apart and pass everything else through unchanged.
    ARG_ACTING = -1001,
    ARG_OTHER = -1002,
    ARG_PENDING = -1003,
    ARG_CHOOSER = -1004,    // the choice phase's chooser side
    ARG_FILL_TO_3 = -1005,  // 3 minus the acting side's hand count, at least 0
    ARG_HAND_0 = -1006,     // side 0's hand count
    ARG_DISCARD_0 = -1007,  // side 0's discard count
};

enum : int32_t { WAIT_TICKS = 45, FLASH_DARK_CODE = 110 };

// One code's handlers and their fixed arguments. A null open means there is nothing to prepare; a
// null step means step_action carries the code out itself or, as for code 0, that it never
// finishes.
struct action_row {
    card_open_fn open;
    int16_t open_a, open_b;
    card_step_fn step;
    int16_t step_a, step_b;
    uint8_t finish;
    card_step_fn computer; // the acting side 1's per-frame case, run once
    int16_t computer_a;
};

// The sides of the current call, fixed before the entry routine runs.
struct action_sides {
    int32_t acting, other, pending;
};
// Refilled at the start of each card_run_action and read by the routines below instead of the
// stack, so a handler that changes the stack does not change sides halfway through a call.
GAME_BSS(cardgame) action_sides card_sides;
// The card object that reads card data records for the rules.
GAME_BSS(cardgame) card_object card_rules_card;

// Counter numbers of codes 31 to 40 (code 30 uses counter 0).
GAME_DATA(cardgame) uint8_t card_counter_numbers[10] = {1, 2, 2, 3, 4, 0, 1, 2, 3, 4};

// Codes 30 to 35 add to a counter of the acting side, codes 36 to 40 take 2 from one of the other
// side. Code 32 adds 1 to counter 2 and code 33 adds 2 to the same counter.
int32_t counter_amount(int32_t code) {
    if (code >= 36) return -2;
    return code == 33 ? 2 : 1;
}

// Masks of the play codes 112 to 130 and 133 to 140.
constexpr int32_t confirm_masks[19] = {0,     0x4000, 0x2000, 0x1,     0x4,    0x10,   0x40,
                                       0x100, 0x2,    0x8,    0x20,    0x80,   0x200,  0x3FF,
                                       0xF0000, 0x8000, 0x1400, 0x400, 0x1000};
// These fit the 16-bit arguments of a row, so the table carries them. The confirm masks include
// 0xF0000, which does not fit, so open_action passes those directly.
constexpr int16_t mask_133_140[8] = {0x1FC, 0x1BC, 0x180, 0x2FC, 0x2BC, 0x280, 0x3FC, 0x380};

// Builds the row of one code from a zeroed row; the first matching branch wins. Codes carried out
// in place set only their finish rule, and step_action must then have a case for them.
constexpr action_row row_of(int32_t code) {
    action_row r{};
    // Leaves computer and computer_a alone; they stay null and 0 except for codes 169 to 173,
    // which set them afterwards.
    auto set = [&r](card_open_fn open, int16_t oa, int16_t ob, card_step_fn step, int16_t sa, int16_t sb,
                    uint8_t finish) {
        r.open = open;
        r.open_a = oa;
        r.open_b = ob;
        r.step = step;
        r.step_a = sa;
        r.step_b = sb;
        r.finish = finish;
    };
    if (code >= 1 && code <= 17) r.finish = FINISH_DONE; // carried out here
    else if (code == 18 || code == 19) set(card_show_open, (int16_t)(code - 18), 0, card_show_step, 0, 0, FINISH_BACK);
    else if (code == 20) set(card_deal_open, 0, 0, card_deal_step, 0, 0, FINISH_BACK);
    else if (code == 21 || code == 22) {
        set(card_attack_open, (int16_t)(code - 21), 0, card_attack_step, (int16_t)(code - 21), 0, FINISH_BACK);
    } else if (code == 23 || code == 24) {
        set(card_field_clear_open, (int16_t)(code - 23), 0, card_field_clear_step, (int16_t)(code - 23), 0, FINISH_BACK);
    } else if (code == 25 || code == 26) {
        set(card_merge_open, (int16_t)(code - 25), 0, card_merge_step, (int16_t)(code - 25), 0, FINISH_BACK);
    } else if (code == 27) set(card_swap_totals_open, 0, 0, card_swap_totals_step, 0, 0, FINISH_BACK);
    else if (code == 28 || code == 29) set(card_round_end_open, 0, 0, card_round_end_step, (int16_t)(code - 28), 0, FINISH_BACK);
    else if (code >= 30 && code <= 40) r.finish = FINISH_DONE; // the counter step, carried out here
    else if (code == 41) set(card_points_drain_open, 0, 0, card_points_drain_step, 0, 0, FINISH_DONE);
    else if (code == 42) set(nullptr, 0, 0, card_note_special, 0, 0, FINISH_DONE);
    else if (code == 43 || code == 44 || code == 45 || code == 46) {
        // Codes 43 and 45 hide, 44 and 46 show; the entry's argument is 0 for the first pair and 1
        // for the second.
        bool hide = code == 43 || code == 45;
        set(hide ? card_panel_hide_open : card_panel_show_open, (int16_t)(code >= 45), 0,
            hide ? card_panel_hide_step : card_panel_show_step, 0, 0, FINISH_DONE);
    } else if (code >= 47 && code <= 49) {
        set(card_banner_open, (int16_t)(code == 47 ? 57 : code == 48 ? 53 : 59), 0, card_banner_step, 0, 0, FINISH_DONE);
    } else if (code >= 50 && code <= 58) {
        // The three arrays run in parallel, indexed by code - 50. List and mask share one
        // argument, the list in the high byte: code 52 gives list 3 with mask 0xFD, so 0x3FD.
        constexpr int16_t side[9] = {ARG_ACTING, ARG_OTHER, ARG_ACTING, ARG_ACTING, ARG_OTHER,
                                     ARG_ACTING, ARG_OTHER, ARG_OTHER, ARG_ACTING};
        constexpr int16_t list[9] = {3, 3, 3, 3, 2, 2, 2, 2, 4};
        constexpr int16_t mask[9] = {0xFF, 0xFF, 0xFD, 0xFE, 0xFF, 0xFF, 0x81, 0xBF, 0xFF};
        int32_t k = code - 50;
        set(nullptr, 0, 0, card_mark_list_by_category, side[k], (int16_t)(list[k] << 8 | mask[k]), FINISH_DONE);
    } else if (code >= 59 && code <= 61) {
        constexpr int16_t mask[3] = {0x3FC, 0x2FC, 0x1FC};
        set(nullptr, 0, 0, card_mark_field_by_category, ARG_ACTING, mask[code - 59], FINISH_DONE);
    } else if (code >= 62 && code <= 64) {
        // Code 62 works on list 0 of the other side, 63 on list 0 of the acting side and 64 on
        // list 1 of the other side.
        int16_t side = code == 63 ? ARG_ACTING : ARG_OTHER;
        int16_t list = code == 64 ? 1 : 0;
        set(card_discard_chosen_open, side, list, card_discard_chosen_step, side, list, FINISH_DONE);
    } else if (code == 65) set(card_cancel_open, 0, 0, card_cancel_step, 0, 0, FINISH_DONE);
    else if (code == 66 || code == 67) {
        int16_t list = (int16_t)(code - 63);
        set(card_take_chosen_open, ARG_ACTING, list, card_take_chosen_step, ARG_ACTING, list, FINISH_DONE);
    } else if (code == 68) set(card_recycle_discard_open, ARG_ACTING, 0, card_recycle_discard_step, ARG_ACTING, 0, FINISH_DONE);
    else if (code >= 69 && code <= 71) {
        // The count is 2, as many as bring the hand to 3, or 6. The entry receives the count,
        // while the per-frame routine receives the side.
        int16_t n = code == 69 ? 2 : code == 70 ? ARG_FILL_TO_3 : 6;
        set(card_draw_count_open, n, 0, card_draw_mark, ARG_ACTING, 0, FINISH_DONE);
    } else if (code == 72) set(card_draw_marked_open, ARG_ACTING, 0, card_draw_marked_step, ARG_ACTING, 0, FINISH_DONE);
    else if (code == 73) set(card_discard_hand_open, ARG_ACTING, 0, card_discard_hand_step, ARG_ACTING, 0, FINISH_DONE);
    else if (code == 74 || code == 75) r.finish = FINISH_DONE;
    else if (code == 76) set(card_field_remove_open, 0, 0, card_field_remove_step, 0, 0, FINISH_DONE);
    else if (code == 77 || code == 78) set(card_field_leave_open, 0, 0, card_field_leave_step, (int16_t)(code - 77), 0, FINISH_DONE);
    else if (code >= 79 && code <= 85) {
        set(card_summon_open, ARG_ACTING, (int16_t)(code + 1), card_field_enter_step, ARG_ACTING, 0, FINISH_DONE);
    } else if (code == 86) set(card_play_chosen_open, ARG_ACTING, 0, card_field_enter_step, ARG_ACTING, 0, FINISH_DONE);
    else if (code == 87) set(card_copy_open, ARG_ACTING, 0, card_copy_step, ARG_ACTING, 0, FINISH_DONE);
    else if (code == 88 || code == 89) {
        set(card_field_flash_open, (int16_t)(code - 88), 0, card_wait_ticks, (int16_t)(code == 88 ? 36 : 28), 0, FINISH_DONE);
    } else if (code == 90) set(card_totals_open, 0, 0, card_totals_step, 0, 0, FINISH_DONE);
    else if (code == 91) r.finish = FINISH_DONE;
    else if (code == 92) set(nullptr, 0, 0, card_mark_targets_by_kind, 0, 0, FINISH_DONE);
    else if (code == 93) set(nullptr, 0, 0, card_field_sync_stats, 0, 0, FINISH_DONE);
    else if (code >= 94 && code <= 105) {
        // Each pair: first amount, second amount, mode.
        constexpr int16_t pairs[12][3] = {{10, 10, 1}, {0, 30, 1}, {50, 50, 1}, {20, 20, 1},  {30, 30, 1}, {0, 10, 1},
                                          {10, 0, 1},  {0, -60, 0}, {0, -15, 0}, {0, -30, 0}, {10, -10, 0}, {-99, 0, 2}};
        // The row holds the amounts unpacked and the mode in step_a. open_action packs the amounts
        // into one value and passes the mode along; the per-frame case gets the mode again as its
        // first argument.
        const int16_t* p = pairs[code - 94];
        set(card_stat_change_open, p[0], p[1], card_stat_change_step, p[2], 0, FINISH_DONE);
    } else if (code >= 106 && code <= 111) r.finish = FINISH_DONE;
    else if (code >= 112 && code <= 130) set(card_confirm_open, 0, 0, card_confirm_step, 0, 0, FINISH_CHOOSER);
    else if (code == 131 || code == 132) {
        set(card_counter_confirm_open, (int16_t)(code - 131), 0, card_counter_confirm_step, 0, 0, FINISH_CHOOSER);
    } else if (code >= 133 && code <= 140) {
        set(nullptr, 0, 0, card_mark_field_by_category, ARG_PENDING, mask_133_140[code - 133], FINISH_CHAIN);
    } else if (code == 141) set(card_record_pick_start, 1, 0, card_record_pick_step, 0, 0, FINISH_BACK);
    else if (code >= 142 && code <= 149) {
        set(card_target_confirm_open, ARG_PENDING, (int16_t)(code - 141), card_target_confirm_step, 0, 0, FINISH_CHOOSER);
    } else if (code == 150) set(nullptr, 0, 0, card_mark_list_by_category, ARG_PENDING, 2 << 8 | 0xFD, FINISH_CHAIN);
    else if (code == 151) set(card_choice_open_hand, ARG_PENDING, 0, card_choice_step, CARD_CHOICE_CANCELLABLE, 0, FINISH_BACK);
    else if (code == 152) set(card_ask_start, 14, 0, card_ask_step, 0, 0, FINISH_BACK);
    else if (code == 153) set(card_list_start, ARG_CHOOSER, 0, card_list_step, ARG_CHOOSER, 0, FINISH_CHOOSER);
    else if (code == 154) set(card_list_start, 0, 0, card_list_step, 0, 0, FINISH_BACK);
    else if (code == 155) set(card_list_start_count, ARG_HAND_0, 5, card_list_step, 0, 0, FINISH_END);
    else if (code == 156) set(card_list_start_count, ARG_DISCARD_0, 9, card_list_step, 0, 0, FINISH_END);
    else if (code == 157) set(nullptr, 0, 0, card_ai_select_plays, 0, 0, FINISH_BACK);
    else if (code == 158) set(card_tally_start, 0, 0, card_tally_step, 0, 0, FINISH_BACK);
    else if (code >= 159 && code <= 166) {
        set(card_phase_notice_start, (int16_t)(code <= 160 ? 0 : code - 160), 0, card_phase_notice_step, 0, 0, FINISH_BACK);
    } else if (code == 167) set(card_pick_first_player, 0, 0, card_pick_first_step, 0, 0, FINISH_BACK);
    else if (code == 168) set(card_review_start, 0, 0, card_review_step, 0, 0, FINISH_END);
    else if (code >= 169 && code <= 173) {
        // All five arrays are indexed by code - 169 and must stay in step: side and list for the
        // entry, the choice rule for the player's per-frame case, and the routine with its
        // argument that replaces that case when side 1 acts.
        constexpr int16_t side[5] = {ARG_OTHER, ARG_ACTING, ARG_ACTING, ARG_ACTING, ARG_OTHER};
        constexpr int16_t list[5] = {CARD_CHOICE_OF_HAND, CARD_CHOICE_OF_HAND, CARD_CHOICE_OF_DISCARD,
                                     CARD_CHOICE_OF_DECK_0_SORTED, CARD_CHOICE_OF_DECK};
        constexpr int16_t step[5] = {CARD_CHOICE_RULE, CARD_CHOICE_RULE, CARD_CHOICE_RULE, CARD_CHOICE_OWN_DECK,
                                     CARD_CHOICE_RULE};
        constexpr card_step_fn computer[5] = {card_ai_pick_by_value, card_ai_pick_by_value, card_ai_pick_by_value,
                                              card_ai_pick_own_deck, card_ai_pick_opponent_deck};
        constexpr int16_t computer_a[5] = {1, 0, 1, 0, 0};
        int32_t k = code - 169;
        set(card_choice_open, side[k], list[k], card_choice_step, step[k], 0, FINISH_DONE);
        r.computer = computer[k];
        r.computer_a = computer_a[k];
    } else if (code == 174) set(card_record_pick_start, 0, 0, card_record_pick_step, 0, 0, FINISH_DONE);
    return r;
}

// Rows are indexed directly by action code, so there is one for code 0 as well.
struct action_table {
    action_row rows[CARD_ACTION_LAST + 1];
};

constexpr action_table build_table() {
    action_table t{};
    for (int32_t code = 0; code <= CARD_ACTION_LAST; code++) t.rows[code] = row_of(code);
    return t;
}

// Being constexpr, the whole table is computed at compile time; a change in row_of needs no other
// table to be edited.
constexpr action_table card_actions = build_table();

// Resolves an argument at the moment of the call. The entry and every later frame ask anew, so a
// count that changes while the code runs is seen by the next step.
int32_t argument(const card_battle_state* state, int16_t a) {
    switch (a) {
    case ARG_ACTING: return card_sides.acting;
    case ARG_OTHER: return card_sides.other;
    case ARG_PENDING: return card_sides.pending;
    case ARG_CHOOSER: return state->choice.chooser;
    case ARG_FILL_TO_3: {
        // A hand of 1 gives 2 cards to draw; a hand of 5 would give -2 and is held at 0.
        int32_t n = 3 - state->players[card_sides.acting].hand_count;
        return n > 0 ? n : 0;
    }
    case ARG_HAND_0: return state->players[0].hand_count;
    case ARG_DISCARD_0: return state->players[0].discard_count;
    default: return a;
    }
}

// Runs once when a code starts. The cases handled before the table are those whose set-up does not
// fit a row's two arguments or needs no handler. Code 49 opens nothing when side 1 acts, and
// step_action finishes it at once in that case.
void open_action(card_battle_state* state, card_screen* screen, int32_t code) {
    card_action_work& w = state->work;
    if (code == 1) w.timer = WAIT_TICKS;
    else if (code >= 30 && code <= 40) card_points_change_open(state, screen, counter_amount(code), 30);
    else if (code == 49 && card_sides.acting != 0) return;
    else if (code == 93) w.step = 1;
    else if (code >= 94 && code <= 105) {
        const action_row& r = card_actions.rows[code];
        // First amount in the high half, second in the low half. The uint16_t cast stops a
        // negative second amount from spreading its sign bits over the first: code 104, with 10
        // and -10, gives 0x000AFFF6.
        int32_t pair = (int32_t)((uint32_t)(uint16_t)r.open_a << 16 | (uint16_t)r.open_b);
        card_stat_change_open(state, screen, pair, r.step_a);
    } else if (code >= 106 && code <= 111) {
        // Codes 106 to 111 request flashes 1 to 6; code 110, request 5, has its own duration.
        // step_action then just waits for the timer.
        state->flash_request = (uint8_t)(code - 105);
        w.timer = code == FLASH_DARK_CODE ? CARD_FLASH_DARK_TICKS : CARD_FLASH_TICKS;
    } else if (code >= 112 && code <= 130) card_confirm_open(state, screen, confirm_masks[code - 112], 0);
    else if (code == 157) w.selection_count = 0;
    else {
        const action_row& r = card_actions.rows[code];
        if (r.open) r.open(state, screen, argument(state, r.open_a), argument(state, r.open_b));
    }
}

// The script control codes 2 to 17; the position already points past the code.
void control_code(card_battle_state* state, int32_t code) {
    // Since the position is already past the code, adding n skips the next n script bytes, and
    // going back has to count the control code itself.
    auto& rs = state->resolve;
    switch (code) {
    case 2: rs.script_position += 2; break;
    case 3:
    case 4:
    case 5:
        // Code 4 runs the loop body three times: code 6 lowers the counter to 2 and to 1, jumping
        // back each time, then to 0 and falls through. There is a single counter and start
        // position, so loops cannot be nested.
        rs.loop_counter = code == 3 ? 2 : code == 4 ? 3 : 5;
        rs.loop_start = rs.script_position;
        break;
    case 6:
        rs.loop_counter--;
        if (rs.loop_counter > 0) rs.script_position = rs.loop_start;
        break;
    case 7: card_score_test(state, 1, 1); break;
    case 8: card_score_test(state, 1, 2); break;
    // Codes 9 and 10 can enclose a body repeated while the acting hand holds more than 10 cards: 9
    // skips nine bytes at 10 or fewer, 10 goes back nine above that. The distance suits a body of
    // eight bytes plus the closing code. Codes 11 and 12 do the same with a limit of 3.
    case 9: cardgame_80083F84(state, card_sides.acting, 10, 9); break;
    case 10: cardgame_80083FC8(state, card_sides.acting, 10, -9); break;
    case 11: cardgame_80083F84(state, card_sides.acting, 3, 9); break;
    case 12: cardgame_80083FC8(state, card_sides.acting, 3, -9); break;
    case 13: cardgame_80083FC8(state, card_sides.acting, 2, 4); break;
    case 14: cardgame_8008400C(state, card_sides.other, 2); break;
    case 15: {
        const card_battle_player& p = state->players[card_sides.other];
        // One card whose data byte 0 is not 5 is enough to go back to the third byte before this
        // code. An empty hand, or one where all cards have 5, lets the script run on.
        for (int32_t i = 0; i < p.hand_count && i < CARD_HAND_SLOTS; i++) {
            if (card_slot_data_byte(state, p.hand[i], 0) != 5) {
                rs.script_position -= 4;
                break;
            }
        }
        break;
    }
    case 16: cardgame_8008404C(state, card_sides.acting, 5); break;
    case 17: {
        // Made safe: a depth past the stack flips no entry instead of a byte behind the stack.
        card_stack_entry* top = card_top_entry(state);
        // The flip reaches card_sides with the next card_run_action, as the sides of this call are
        // already fixed.
        if (top) top->side ^= 1;
        break;
    }
    default: break;
    }
}

// The per-frame case of the current code: 0 while it runs, else the finished case's result.
int32_t step_action(card_battle_state* state, card_screen* screen, int32_t code) {
    card_action_work& w = state->work;
    if (code == 1 || (code >= 106 && code <= 111)) return cardgame_80084090(state);
    if (code >= 2 && code <= 17) {
        // A control code answers 1 in its first frame, so the status goes to resolution after a
        // single call.
        control_code(state, code);
        return 1;
    }
    if (code >= 30 && code <= 40) return cardgame_8008423C(state, screen);
    if ((code == 47 || code == 49) && card_sides.acting == 1) return 1;
    if (code == 74) {
        const card_battle_player& p = state->players[card_sides.other];
        // Takes the first flagged position of the other side's hand. With no flag set the
        // selection result keeps its earlier value.
        for (int32_t i = 0; i < p.hand_count && i < CARD_LIST_POSITIONS; i++) {
            if (w.choice_flags[i]) {
                w.selection_result = i;
                break;
            }
        }
        return 1;
    }
    if (code == 75) {
        cardgame_800840D0(state, card_sides.other);
        return 1;
    }
    if (code == 91) {
        cardgame_800840F0(state);
        return 1;
    }
    // Side 1 picks its record by score here instead of going through the per-frame pick that side
    // 0 uses.
    if (code == 174 && card_sides.acting == 1) {
        cardgame_80084188(state);
        return 1;
    }
    const action_row& r = card_actions.rows[code];
    // The entry routine has already run by now. The computer's routine is called once and its
    // answer ignored; the code finishes in this same frame.
    if (r.computer && card_sides.acting == 1) {
        r.computer(state, screen, r.computer_a, 0);
        return 1;
    }
    // A result of 0 means still running, which is what keeps code 0 idle.
    if (!r.step) return 0;
    int32_t result = r.step(state, screen, argument(state, r.step_a), argument(state, r.step_b));
    // These finish in their first frame whatever their handler answers.
    if ((code >= 50 && code <= 61) || code == 92) return 1;
    return result;
}

// Shared end of the choosing codes: stores the low 8 bits of the result and hands control back to
// the command.
void finish_chooser(card_battle_state* state, int32_t chooser_result) {
    state->choice.chooser_result = (uint8_t)chooser_result;
    state->action_status = CARD_STATUS_COMMAND;
}

} // namespace

const card_stack_entry* card_top_entry(const card_battle_state* state) {
    int8_t depth = state->choice.depth;
    // Depth counts the entries in use, so the top one is at depth - 1. With depth 2, the acting
    // side comes from entry 1 and the pending side from entry 2.
    return depth >= 1 && depth <= CARD_STACK_ENTRIES ? &state->stack[depth - 1] : nullptr;
}

card_stack_entry* card_top_entry(card_battle_state* state) {
    // Casting the const away is legal here because the caller passed in a state it may modify.
    return const_cast<card_stack_entry*>(card_top_entry(static_cast<const card_battle_state*>(state)));
}

int32_t card_acting_side(const card_battle_state* state) {
    const card_stack_entry* top = card_top_entry(state);
    return top ? top->side : 0;
}

int32_t card_pending_side(const card_battle_state* state) {
    int8_t depth = state->choice.depth;
    return depth >= 0 && depth <= CARD_STACK_ENTRIES - 1 ? state->stack[depth].side : 0;
}

int16_t card_slot_index(const card_battle_state* state, int32_t slot) {
    return slot >= 0 && slot < CARD_MATCH_SLOTS ? state->slot_map[slot] : -1;
}

const uint8_t* card_slot_data(const int16_t* slot_map, int32_t slot) {
    if (slot < 0 || slot >= CARD_MATCH_SLOTS) return nullptr;
    // The card routines work on whichever card object is current, so the caller's object is
    // remembered and made current again before returning; otherwise its later card calls would act
    // on card_rules_card.
    card_object* previous = card_module;
    // The object is set up on first use; a null card_select_picture member marks it as not yet
    // initialised.
    if (!card_rules_card.card_select_picture) card_init(&card_rules_card);
    card_make_current(&card_rules_card);
    // Card numbers are one higher than the card indexes held in the slot map.
    card_select_picture(slot_map[slot] + 1);
    const uint8_t* picture = card_rules_card.picture;
    card_make_current(previous);
    return picture;
}

int32_t card_slot_data_byte(const card_battle_state* state, int32_t slot, int32_t n) {
    // A 0 from here can be a real data byte as well as a bad slot, a missing picture or an n out
    // of range, so callers cannot tell these apart.
    if (n < 0 || n >= CARD_DATA_BYTES) return 0;
    const uint8_t* data = card_slot_data(state->slot_map, slot);
    return data ? data[n] : 0;
}

void card_score_test(card_battle_state* state, int32_t a, int32_t b) {
    // The acting side comes from card_sides, not from the state, so the result is right only
    // within a card_run_action call that has filled it.
    if (card_sides.acting == a) state->resolve.script_position = (int16_t)(state->resolve.script_position + b);
}

// Moves the script position by b when the hand has at most a cards. cardgame_80083FC8 is the exact
// opposite test, and b may be negative to go back.
void cardgame_80083F84(card_battle_state* state, int32_t side, int32_t a, int32_t b) {
    if (state->players[side].hand_count <= a) state->resolve.script_position = (int16_t)(state->resolve.script_position + b);
}

void cardgame_80083FC8(card_battle_state* state, int32_t side, int32_t a, int32_t b) {
    if (state->players[side].hand_count > a) state->resolve.script_position = (int16_t)(state->resolve.script_position + b);
}

void cardgame_8008400C(card_battle_state* state, int32_t side, int32_t a) {
    if (state->players[side].deck_remaining > 0) state->resolve.script_position = (int16_t)(state->resolve.script_position + a);
}

void cardgame_8008404C(card_battle_state* state, int32_t side, int32_t a) {
    if (state->records[side].count <= 5) state->resolve.script_position = (int16_t)(state->resolve.script_position + a);
}

int32_t cardgame_80084090(card_battle_state* state) {
    // Tests for 0 or below because a step of several ticks can pass 0: 45 ticks at 2 per call end
    // at -1 on the 23rd call.
    state->work.timer -= card_ticks();
    return state->work.timer <= 0;
}

// Side 1's next card is taken at its deck position, as side 0's.
void cardgame_800840D0(card_battle_state* state, int32_t side) {
    state->work.selection_result = side == 0 ? state->players[0].deck_position : (uint8_t)state->players[1].deck_position;
}

void cardgame_800840F0(card_battle_state* state) {
    card_action_work& w = state->work;
    // Old marks are cleared first, so that only records matching the top entry's chosen card
    // remain marked. Side 1's places follow side 0's, each side taking CARD_RECORDS_PER_SIDE of
    // them.
    for (int32_t i = 0; i < CARD_RECORD_PLACES; i++) w.marks[i] = 0;
    const card_stack_entry* top = card_top_entry(state);
    uint8_t chosen = top ? top->chosen : 0;
    for (int32_t side = 0; side < CARD_SIDES; side++) {
        const card_side_records& rs = state->records[side];
        for (int32_t k = 0; k < rs.count && k < CARD_RECORDS_PER_SIDE; k++)
            if ((uint8_t)rs.records[k].serial == chosen) w.marks[side * CARD_RECORDS_PER_SIDE + k] = 1;
    }
}

void cardgame_80084188(card_battle_state* state) {
    card_action_work& w = state->work;
    for (int32_t i = 0; i < CARD_RECORD_PLACES; i++) w.marks[i] = 0;
    int32_t best = 0;
    int32_t best_place = -1;
    // Scores each place from 6 on as a single bit, place 6 being bit 0, and moves the mark
    // whenever a score beats the best so far. Scores of 5, 5 and 8 mark place 6, keep it on the
    // tie and end on place 8. If no score is above 0, nothing is marked and the selection result
    // is unchanged.
    for (int32_t place = 6; place < CARD_RECORD_PLACES; place++) {
        int32_t score = state->funcs.eval_combo(state, 1, 1 << (place - 6));
        if (score > best) {
            if (best_place >= 0) w.marks[best_place] = 0;
            w.marks[place] = 1;
            w.selection_result = place;
            best = score;
            best_place = place;
        }
    }
}

int32_t cardgame_8008423C(card_battle_state* state, card_screen* screen) {
    int32_t code = state->current_action;
    // The same split at 36 as in counter_amount. Code 38, for example, steps counter 2 of the
    // other side. The current action must be between 30 and 40, or the index into
    // card_counter_numbers would be out of range.
    int32_t side = code >= 36 ? card_sides.other : card_sides.acting;
    int32_t counter = code == 30 ? 0 : card_counter_numbers[code - 31];
    return card_points_change_step(state, screen, side, counter);
}

// Called once per frame. It fixes the sides, starts a waiting code, steps the current one and
// turns the result into a status or a following code. The sides come first because both the entry
// and the step resolve their arguments from them.
void card_run_action(card_battle_state* state, card_screen* screen) {
    card_sides.acting = card_acting_side(state);
    card_sides.other = card_sides.acting ^ 1;
    card_sides.pending = card_pending_side(state);
    if (state->next_action != 0) {
        if (state->next_action <= CARD_ACTION_LAST) open_action(state, screen, state->next_action);
        // An entry routine may have replaced the code that was starting.
        state->current_action = state->next_action;
        // Clearing it keeps the entry routine from running again next frame. The step below still
        // happens in this call, so a short code can start and finish in one frame.
        state->next_action = 0;
    }
    int32_t code = state->current_action;
    if (code > CARD_ACTION_LAST) return;
    const action_row& r = card_actions.rows[code];
    int32_t result = step_action(state, screen, code);
    switch (r.finish) {
    case FINISH_DONE:
        if (!result) return;
        // A result of 2 continues with code 77 on the next call and leaves the status as it is.
        if (code == 93 && result == 2) {
            state->next_action = 77;
            return;
        }
        if (code == 65 && result != CARD_CANCEL_REFUSED) state->resolve.two_entries = 1;
        state->action_status = CARD_STATUS_RESOLVE;
        return;
    case FINISH_BACK:
        // For code 154 a result of 0 already counts as finished and -1 means running, unlike the
        // other codes of this group.
        if (code == 154) {
            if (result != -1) state->action_status = CARD_STATUS_COMMAND;
            return;
        }
        if (!result) return;
        if (code == 141 || code == 151) {
            // Result 2 means something was picked, and it is stored in the entry being prepared.
            // Any other nonzero result finishes with chooser result 0 and leaves that entry
            // untouched.
            if (result == 2) {
                int8_t depth = state->choice.depth;
                card_stack_entry& pending = state->stack[depth >= 0 && depth < CARD_STACK_ENTRIES ? depth : 0];
                int32_t sel = state->work.selection_result;
                if (code == 141) {
                    // Reverses the numbering of places: a selection of CARD_RECORDS_PER_SIDE + 2
                    // is record 2 of side 1.
                    int32_t side = sel >= CARD_RECORDS_PER_SIDE ? 1 : 0;
                    int32_t k = sel % CARD_RECORDS_PER_SIDE;
                    // Just the serial's low byte is stored, which is why cardgame_800840F0
                    // compares low bytes when it looks the record up again.
                    pending.chosen = sel >= 0 && sel < CARD_RECORD_PLACES ? (uint8_t)state->records[side].records[k].serial : 0;
                } else {
                    const card_battle_player& p = state->players[card_sides.pending];
                    pending.chosen = sel >= 0 && sel < CARD_HAND_SLOTS ? (uint8_t)p.hand[sel] : 0;
                }
            }
            finish_chooser(state, result == 2 ? 1 : 0);
            return;
        }
        if (code == 152) {
            finish_chooser(state, result == 1 ? 1 : 0);
            return;
        }
        state->action_status = CARD_STATUS_COMMAND;
        return;
    case FINISH_END:
        // Code 168 reports that it is still running with 0, the list codes 155 and 156 with -1.
        if (code == 168 ? result == 0 : result == -1) return;
        state->action_status = CARD_STATUS_MENU;
        return;
    case FINISH_CHOOSER:
        if (result == -1) return;
        finish_chooser(state, result);
        return;
    // The marking step's result is not looked at. The next call starts the choice among the marked
    // cards: code 151 for the hand after 150, code 141 for the records after 133 to 140.
    case FINISH_CHAIN: state->next_action = (uint8_t)(code == 150 ? 151 : 141); return;
    default: return;
    }
}
