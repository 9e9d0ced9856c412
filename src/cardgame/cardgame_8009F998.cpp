// The choice phase of the card battle: the side that opens chooses first, the other may answer,
// the opener may answer again (three cards at most), then the stack is resolved from the top
// and the other side opens the next cycle; two passes in a row on an empty stack end the phase.
// Side 0 chooses through the rules' question, card list and play codes, side 1 at once. Also
// the zones the phase uses: the hand, the stack entry being prepared and the play records.
#include "src/cardgame/cardgame_8009F998.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/game_sections.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80083E34.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/cardgame/cardgame_8009DEC4.h"
#include "src/main/sound.h"

namespace {

enum : uint8_t {
    CHOOSE_START = 0,
    CHOOSE_WHO = 1,
    CHOOSE_SIDE0 = 2,
    CHOOSE_SIDE1 = 3,
    CHOOSE_LIST = 4,   // 5 for side 1's list
    CHOOSE_TARGET = 6, // 7
    CHOOSE_SHOW0 = 8,
    CHOOSE_SHOW1 = 9,
    CHOOSE_NEXT = 10,
    CHOOSE_PASS_WAIT = 11,
    CHOOSE_RESOLVE = 12,
    CHOOSE_RESOLVED = 13,
    CHOOSE_CYCLE = 14,
    CHOOSE_END = 15,
    CHOOSE_CAPTION = 16,
    CHOOSE_CAPTION_OPEN = 17,
    CHOOSE_CAPTION_CLOSE = 18,
};
enum : uint8_t { NO_RESULT = 255 };
enum : int32_t {
    ACTION_SHOW_PLAY = 18, // 19 for side 1
    ACTION_ASK = 152,
    ACTION_LIST = 153,
    COUNTER_PLAY_FIRST = 131,
    COUNTER_PLAY_LAST = 132,
    CAPTION_POPUP = 5,
    CAPTION_STYLE = 5,
    CAPTION_FIRST_PHASE = 60,
    CAPTION_SECOND_PHASE = 61,
    CAPTION_Y = 110,
    PASS_WAIT_TICKS = 20,
    STACK_MARKS = 15,
    STACK_MARK_FIRST = 11, // the mark of stack level d is 11 + d
    PANEL_HAND_COUNT = 6,
};
enum : uint32_t { SOUND_PASS = 0x40019 };

// The state that follows each answer of a chooser, by chooser side (0, 1).
struct next_states {
    uint8_t side[CARD_SIDES];
};
GAME_DATA(cardgame) next_states card_choice_cancelled_list[1] = {{{CHOOSE_SIDE0, CHOOSE_SIDE1}}};
GAME_DATA(cardgame) next_states card_choice_to_list[1] = {{{CHOOSE_LIST, CHOOSE_LIST + 1}}};
GAME_DATA(cardgame) next_states card_choice_to_target[1] = {{{CHOOSE_TARGET, CHOOSE_TARGET + 1}}};
GAME_DATA(cardgame) next_states card_choice_confirmed[1] = {{{CHOOSE_SHOW0, CHOOSE_SHOW1}}};

void clear_links(card_battle_state* state) {
    for (card_stack_entry& e : state->stack) e.link = 0;
}

void sort_side0_hand(card_battle_state* state) {
    state->funcs.sort(state, state->players[0].hand, state->players[0].hand_count << 16, 0);
}

// A side that cannot or will not play on an empty stack passes, and its label says so.
void pass(card_battle_state* state, card_screen* screen, int32_t side) {
    auto& c = state->choice;
    c.passes++;
    c.wait_timer = PASS_WAIT_TICKS;
    sound_module.sound_play(SOUND_PASS);
    screen->card_screen_show_label(screen, side);
    c.state = CHOOSE_PASS_WAIT;
}

// The side whose pass label a choice hides or shows again. Changed from the console, which took
// side 0's label whichever side had passed, leaving side 1's up after the player played: a pass
// only stands while the chooser opens at depth 0, so it is the other side's.
int32_t passed_side(const card_battle_state* state) { return state->choice.chooser ^ 1; }

void choose_side1(card_battle_state* state, card_screen* screen) {
    auto& c = state->choice;
    card_order_hand(state);
    if (!card_check_hand(state, screen)) {
        if (c.depth != 0) c.state = CHOOSE_RESOLVE;
        else pass(state, screen, 1);
        return;
    }
    int32_t play = card_take_selected(state);
    if (play == COUNTER_PLAY_FIRST || play == COUNTER_PLAY_LAST) {
        memset(state->work.marks, 0, STACK_MARKS);
        state->work.marks[STACK_MARK_FIRST + c.depth] = 1;
        if (c.depth >= 1) state->stack[c.depth - 1].link = 1;
    }
    if (c.passes != 0) {
        sound_module.sound_play(SOUND_PASS);
        screen->card_screen_hide_label(screen, passed_side(state));
    }
    c.state = CHOOSE_SHOW1;
    card_mark_targets(state, screen);
}

} // namespace

int32_t card_take_selected(card_battle_state* state) {
    auto& c = state->choice;
    card_battle_player& p = state->players[c.chooser & 1];
    if (p.hand_count <= 0 || c.depth < 0 || c.depth >= CARD_STACK_ENTRIES) return 0;
    // The chooser has marked one card; with none marked the first card is taken.
    int32_t position = 0;
    for (int32_t i = 0; i < p.hand_count && i < CARD_LIST_POSITIONS; i++) {
        if (state->work.marks[i]) {
            position = i;
            break;
        }
    }
    int16_t slot = p.hand[position];
    int32_t index = card_slot_index(state, slot);
    card_stack_entry& e = state->stack[c.depth];
    e.slot = slot;
    e.side = c.chooser;
    e.kind = (uint8_t)card_table_field(index, CARD_FIELD_KIND, 0);
    for (int32_t i = position; i < p.hand_count - 1; i++) p.hand[i] = p.hand[i + 1];
    p.hand_count--;
    return card_table_field(index, CARD_FIELD_PLAY_CODE, 0);
}

const card_play_record* card_place_record(const card_battle_state* state, int32_t place) {
    if (place < 0 || place >= CARD_RECORD_PLACES) return nullptr;
    const card_side_records& rs = state->records[place / CARD_RECORDS_PER_SIDE];
    int32_t k = place % CARD_RECORDS_PER_SIDE;
    return k < rs.count ? &rs.records[k] : nullptr;
}

card_play_record* card_place_record(card_battle_state* state, int32_t place) {
    return const_cast<card_play_record*>(card_place_record(static_cast<const card_battle_state*>(state), place));
}

bool card_kind_targets(int32_t kind, int32_t row, int32_t side, int32_t category) {
    switch (kind) {
    case 1: return row == side;
    case 2: return row != side;
    case 3: return true;
    case 4: return category != 1;
    case 5: return category != 2;
    case 6: return category == 3;
    case 7: return category != 4;
    case 8: return category == 6;
    default: return false;
    }
}

bool card_kind_targets(card_screen* screen, int32_t kind, int32_t row, int32_t side, int32_t slot) {
    bool by_category = kind >= 4 && kind <= 8;
    return card_kind_targets(kind, row, side, by_category ? screen->card_screen_card_code(screen, slot) : 0);
}

// The entries of the choice phase read the rows from side 1's view: kind 1 covers side 1's row.
bool card_entry_targets(const card_battle_state* state, card_screen* screen, const card_stack_entry& entry, int32_t place) {
    if (place < 0 || place >= CARD_RECORD_PLACES) return false;
    if (entry.kind == 3) return true;
    const card_play_record* r = card_place_record(state, place);
    if (!r) return false;
    if (entry.kind == 0) return (uint8_t)r->serial == entry.chosen;
    return card_kind_targets(screen, entry.kind, place / CARD_RECORDS_PER_SIDE, 1, r->slot);
}

void card_mark_targets(card_battle_state* state, card_screen* screen) {
    memset(state->work.marks, 0, CARD_RECORD_PLACES);
    int8_t depth = state->choice.depth;
    if (depth < 0 || depth >= CARD_STACK_ENTRIES) return;
    for (int32_t place = 0; place < CARD_RECORD_PLACES; place++)
        if (card_entry_targets(state, screen, state->stack[depth], place)) state->work.marks[place] = 1;
}

void card_record_play_at(card_battle_state* state, int32_t side, int32_t slot, int32_t place) {
    // A side has six record places; a place beyond them is not written.
    if (place < 0 || place >= CARD_RECORDS_PER_SIDE) return;
    card_play_record& r = state->records[side].records[place];
    r.slot = (int16_t)slot;
    r.first_modifier = 0;
    r.second_modifier = 0;
    r.first_value = (int16_t)card_slot_data_byte(state, slot, 1);
    r.second_value = (int16_t)card_slot_data_byte(state, slot, 2);
    r.owner = (int16_t)(side | side << 8);
    r.serial = state->play_serial++;
}

void card_record_play(card_battle_state* state, int32_t side, int32_t slot) {
    card_side_records& rs = state->records[side];
    if (rs.count >= CARD_RECORDS_PER_SIDE) return;
    card_record_play_at(state, side, slot, rs.count++);
}

void cardgame_800A0548(card_battle_state* state, card_screen* screen) {
    state->choice.state = CHOOSE_START;
    card_show_counters(state, screen);
    state->funcs.sort(state, state->players[0].hand, state->players[0].hand_count << 16, 0);
}

void card_drop_marked(card_battle_state* state, int32_t side) {
    card_battle_player& p = state->players[side];
    const uint8_t* marked = state->work.marks;
    for (int32_t i = std::min<int32_t>(p.hand_count, CARD_LIST_POSITIONS) - 1; i >= 0; i--) {
        if (!marked[i]) continue;
        for (int32_t k = i; k < p.hand_count - 1; k++) p.hand[k] = p.hand[k + 1];
        p.hand_count--;
    }
}

void card_play_selected(card_battle_state* state, int32_t side) {
    card_battle_player& p = state->players[side];
    card_side_records& rs = state->records[side];
    // The hand cards chosen for the table are those marked: by the player's card list or by the
    // computer's selection.
    const uint8_t* marked = state->work.marks;
    rs.count = 0;
    for (int32_t i = 0; i < p.hand_count && i < CARD_LIST_POSITIONS; i++) {
        if (marked[i] && rs.count < state->work.selection_count && rs.count < CARD_RECORDS_PER_SIDE)
            card_record_play_at(state, side, p.hand[i], rs.count++);
    }
    card_drop_marked(state, side);
}

int32_t card_choose(card_battle_state* state, card_screen* screen) {
    auto& c = state->choice;
    uint8_t chooser = c.chooser & 1;
    switch (c.state) {
    case CHOOSE_START:
        c.opening_side = c.chooser = state->opening_side;
        c.passes = 0;
        c.depth = 0;
        clear_links(state);
        state->dim_request = CARD_DIM_CLEAR;
        state->view_request = CARD_VIEW_SHOW;
        screen->card_screen_panels_in(screen);
        c.state = CHOOSE_CAPTION;
        return 0;
    case CHOOSE_CAPTION:
        if (screen->panels[0].done == CARD_PANEL_ENTERED && state->view_state == 0) {
            int32_t caption = state->current_command == 5 ? CAPTION_FIRST_PHASE : CAPTION_SECOND_PHASE;
            screen->card_screen_show_popup(screen, CAPTION_POPUP, CAPTION_STYLE, caption, 0, CAPTION_Y);
            c.state = CHOOSE_CAPTION_OPEN;
        }
        return 0;
    case CHOOSE_CAPTION_OPEN:
        if (screen->popups[CAPTION_POPUP].state == CARD_RECORD_OPEN && card_confirm_or_cancel()) {
            screen->card_screen_hide_popup(screen, CAPTION_POPUP);
            c.state = CHOOSE_CAPTION_CLOSE;
        }
        return 0;
    case CHOOSE_CAPTION_CLOSE:
        if (screen->popups[CAPTION_POPUP].state == CARD_RECORD_IDLE) c.state = CHOOSE_WHO;
        return 0;
    case CHOOSE_WHO: {
        int32_t who = c.depth == 1 ? c.opening_side ^ 1 : c.opening_side;
        c.state = c.depth >= CARD_STACK_ENTRIES ? CHOOSE_RESOLVE : who == 0 ? CHOOSE_SIDE0 : CHOOSE_SIDE1;
        if (c.depth != 0) c.passes = 0;
        c.chooser_result = NO_RESULT;
        for (int32_t side = 0; side < CARD_SIDES; side++)
            screen->card_screen_set_panel_value(screen, side, PANEL_HAND_COUNT, state->players[side].hand_count);
        return 0;
    }
    case CHOOSE_SIDE0:
        if (c.chooser_result == NO_RESULT) {
            sort_side0_hand(state);
            card_start_action(state, ACTION_ASK);
        } else if (c.chooser_result == 0) {
            if (c.depth == 0) pass(state, screen, 0);
            else c.state = CHOOSE_RESOLVE;
        } else {
            c.chooser_result = NO_RESULT;
            c.state = card_choice_to_list[0].side[chooser];
            if (c.passes != 0) screen->card_screen_hide_label(screen, passed_side(state));
        }
        return 0;
    case CHOOSE_LIST:
    case CHOOSE_LIST + 1:
        if (c.chooser_result == NO_RESULT) {
            card_start_action(state, ACTION_LIST);
        } else if (c.chooser_result == 0) {
            c.chooser_result = NO_RESULT;
            c.state = card_choice_cancelled_list[0].side[chooser];
            if (c.passes != 0) screen->card_screen_show_label(screen, passed_side(state));
            // The list took the table's sprites, and the panel it brought in keeps the
            // resolution from laying the table out: the table comes back under the question.
            state->dim_request = CARD_DIM_CLEAR;
            state->view_request = CARD_VIEW_SHOW;
        } else {
            c.chooser_result = NO_RESULT;
            c.state = card_choice_to_target[0].side[chooser];
        }
        return 0;
    case CHOOSE_TARGET:
    case CHOOSE_TARGET + 1:
        if (c.chooser_result == NO_RESULT) {
            card_start_action(state, card_take_selected(state));
        } else if (c.chooser_result == 0) {
            card_battle_player& p = state->players[chooser];
            if (c.depth >= 0 && c.depth < CARD_STACK_ENTRIES && p.hand_count < CARD_HAND_SLOTS)
                p.hand[p.hand_count++] = state->stack[c.depth].slot;
            sort_side0_hand(state);
            c.chooser_result = NO_RESULT;
            c.state = card_choice_to_list[0].side[chooser];
        } else {
            c.state = card_choice_confirmed[0].side[chooser];
        }
        return 0;
    case CHOOSE_SHOW0:
    case CHOOSE_SHOW1:
        card_start_action(state, ACTION_SHOW_PLAY + (c.state - CHOOSE_SHOW0));
        c.state = CHOOSE_NEXT;
        return 0;
    case CHOOSE_NEXT:
        c.chooser ^= 1;
        c.depth++;
        c.state = CHOOSE_WHO;
        return 0;
    case CHOOSE_SIDE1: choose_side1(state, screen); return 0;
    case CHOOSE_PASS_WAIT:
        c.wait_timer--;
        if (c.wait_timer <= 0) c.state = CHOOSE_CYCLE;
        return 0;
    case CHOOSE_RESOLVE:
        if (c.depth <= 0) {
            c.state = CHOOSE_CYCLE;
            return 0;
        }
        state->action_status = CARD_STATUS_RESOLVE;
        state->resolve.step = 0;
        state->resolve.step_counter = 0;
        state->resolve.depth_at_start = (uint8_t)c.depth;
        c.state = CHOOSE_RESOLVED;
        return 0;
    case CHOOSE_RESOLVED: c.state = CHOOSE_RESOLVE; return 0;
    case CHOOSE_CYCLE:
        c.state = CHOOSE_WHO;
        c.depth = 0;
        clear_links(state);
        c.opening_side = c.chooser = c.opening_side ^ 1;
        if (c.passes > 1) {
            c.state = CHOOSE_END;
            state->command_counter = 0;
        }
        return 0;
    case CHOOSE_END:
        if (state->command_counter == 0) {
            state->command_counter = 1;
            screen->card_screen_hide_label(screen, 0);
            screen->card_screen_hide_label(screen, 1);
            state->view_request = CARD_VIEW_HIDE;
            screen->card_screen_panels_out(screen);
        }
        return screen->panels[0].done == 0 && state->view_state == 0;
    default: return 0;
    }
}
