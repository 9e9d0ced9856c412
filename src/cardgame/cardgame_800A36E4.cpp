// The computer's card choice: when side 1 chooses in a choice phase it plays the first card of its
// plan group whose play code finds something to act on and whose target rule agrees, or answers
// the top card from its counter list or with a counter card of the opposite type; the target
// goes into the chosen value of the stack entry being prepared.
#include "src/cardgame/cardgame_800A36E4.h"

#include "runtime/core/game_sections.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/cardgame_80083E34.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/cardgame/cardgame_80085F38.h"
#include "src/cardgame/cardgame_8008EC44.h"
#include "src/main/draw_objects.h"

namespace {

enum : int32_t {
    COMMAND_FIRST_CHOICE = 5,
    GROUP_OPENING = 1,     // the cards side 1 opens with in the first choice phase
    GROUP_SECOND = 3,      // in the second, and the first group of counter cards
    GROUP_COUNTERS = 4,    // the cards that answer a card of the counter list
    TYPE_COUNTERED = 3,    // a top card of this type is answered by one of type 9 (mode 0)
    TYPE_COUNTERING = 9,   // and the other way round (mode 1)
    CATEGORY_TOP_ONLY = 6, // play code 132 answers only a card of this category
    STRENGTH_FIRST = 18,
    STRENGTH_CARDS = 39,
    SERIES_BONUS = 40,
    SERIES_RUN = 3,        // records in a run that count
    SERIES_LONG_RUN = 4,   // records in a run that add the bonus and end the walk
    DATA_KEY = 8,          // the computer's key, a signed 16-bit word
    DATA_SERIES = 10,      // the series value, a 16-bit word
    COUNTER_LIST_END = 255,
};

// The computer's strength of cards 18 to 56: the second value their scripts take away.
GAME_DATA(cardgame) uint8_t card_ai_strengths[STRENGTH_CARDS] = {
    60, 0, 15, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0,  0, 0,  0,  0, 0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10,
};

int32_t data_word(const card_battle_state* state, int32_t slot, int32_t at) {
    const uint8_t* data = card_slot_data(state->slot_map, slot);
    return data ? data[at] | data[at + 1] << 8 : 0;
}

int32_t record_count(const card_battle_state* state, int32_t side) {
    int32_t n = state->records[side].count;
    return n < CARD_RECORDS_PER_SIDE ? n : CARD_RECORDS_PER_SIDE;
}

int32_t hand_length(const card_battle_player& p) {
    int32_t n = p.hand_count < CARD_LIST_POSITIONS ? p.hand_count : (int32_t)CARD_LIST_POSITIONS;
    return n > 0 ? n : 0;
}

uint8_t& record_flag(card_battle_state* state, int32_t side, int32_t place) {
    return state->work.choice_flags[side * CARD_RECORDS_PER_SIDE + place];
}

// The stack entry being prepared (at depth); none when the stack is full.
card_stack_entry* pending_entry(card_battle_state* state) {
    int8_t depth = state->choice.depth;
    return depth >= 0 && depth < CARD_STACK_ENTRIES ? &state->stack[depth] : nullptr;
}

void choose(card_battle_state* state, int32_t value) {
    card_stack_entry* entry = pending_entry(state);
    if (entry) entry->chosen = (uint8_t)value;
}

// The weakest of the side's flagged records becomes the target.
int32_t pick_weakest(card_battle_state* state, int32_t side) {
    if (cardgame_800A3D90(state, side) < 0) return 0;
    return cardgame_800A3E9C(state, side);
}

int32_t unflag_unless_category(card_battle_state* state, int32_t side, int32_t category) {
    const card_side_records& rs = state->records[side];
    for (int32_t k = 0; k < record_count(state, side); k++)
        if (card_slot_data_byte(state, rs.records[k].slot, CARD_DATA_CATEGORY) != category) record_flag(state, side, k) = 0;
    return cardgame_800A3E9C(state, side);
}

bool in_counter_list(const card_battle_state* state, int32_t card_index) {
    for (uint8_t entry : state->counter_list) {
        if (entry == COUNTER_LIST_END) return false;
        if (entry == card_index) return true;
    }
    return false;
}

// Whether side 1 plays its hand card at position i: usable now, its play code finds something
// and its target rule agrees.
bool plays(card_battle_state* state, card_screen* screen, int32_t i) {
    int16_t slot = state->players[1].hand[i];
    int32_t index = card_slot_index(state, slot);
    return cardgame_80085FD0(state, &state->players[1], slot) &&
           card_code_usable(state, screen, card_table_field(index, CARD_FIELD_PLAY_CODE, 0)) &&
           card_ai_target(state, screen, index);
}

int32_t mark(card_battle_state* state, int32_t i) {
    state->work.marks[i] = 1;
    return 1;
}

} // namespace

int32_t card_plan_group(const card_battle_state* state, int32_t slot) {
    int32_t k = slot - CARD_SIDE1_FIRST_SLOT;
    return k >= 0 && k < CARD_DECK_CARDS ? state->plan[k].group : 0;
}

int32_t card_plan_flag(const card_battle_state* state, int32_t slot) {
    int32_t k = slot - CARD_SIDE1_FIRST_SLOT;
    return k >= 0 && k < CARD_DECK_CARDS ? state->plan[k].plan_flag : 0;
}

int32_t card_computer_key(const card_battle_state* state, int32_t slot) {
    return (int16_t)data_word(state, slot, DATA_KEY);
}

int32_t card_code_usable(card_battle_state* state, card_screen* screen, int32_t play_code) {
    auto list = [&](int32_t side, int32_t zone, int32_t mask) {
        return card_mark_list_by_category(state, screen, side, zone << 8 | mask) != 0;
    };
    auto field = [&](int32_t mask) { return card_mark_field_by_category(state, screen, 1, mask) != 0; };
    switch (play_code) {
    case 112:
    case 115: case 116: case 117: case 118: case 119: case 120:
    case 121: case 122: case 123: case 124: case 125: case 126: return 1;
    case 131: return state->choice.depth != 0;
    case 132: {
        const card_stack_entry* top = card_top_entry(state);
        return top && card_slot_data_byte(state, top->slot, CARD_DATA_CATEGORY) == CATEGORY_TOP_ONLY;
    }
    case 113: return list(1, CARD_ZONE_HAND, 0xFF);
    case 114: return list(0, CARD_ZONE_DECK, 0xFF);
    case 127: return list(0, CARD_ZONE_HAND, 0xFF);
    case 128:
    case 129: return list(1, CARD_ZONE_DISCARD, 0xFF);
    case 130: return list(1, CARD_ZONE_DECK, 0xFF);
    case 150: return list(1, CARD_ZONE_HAND, 0xFD);
    case 133:
    case 142: return field(0x1FC);
    case 135: return field(0x180);
    case 136:
    case 143: return field(0x2FC);
    case 137: return field(0x2BC);
    case 138: return field(0x280);
    case 139:
    case 144: return field(0x3FC);
    case 140:
    case 149: return field(0x380);
    case 145: return field(0x3F8);
    case 146: return field(0x3F4);
    case 147: return field(0x310);
    case 148: return field(0x3DC);
    default: return 0;
    }
}

int32_t card_eval_combo(card_battle_state* state, int32_t side, int32_t mask) {
    const card_side_records& rs = state->records[side & 1];
    int32_t n = record_count(state, side & 1);
    int32_t order[CARD_RECORDS_PER_SIDE];
    int32_t index[CARD_RECORDS_PER_SIDE];
    int32_t score = 0;
    for (int32_t k = 0; k < n; k++) {
        index[k] = card_slot_index(state, rs.records[k].slot);
        // Ascending card index; records of equal index keep their order.
        int32_t at = k;
        while (at > 0 && index[order[at - 1]] > index[k]) {
            order[at] = order[at - 1];
            at--;
        }
        order[at] = k;
        if (!(mask >> k & 1)) score += rs.records[k].first_value + rs.records[k].second_value;
    }
    // A record of a series counts again in its run; left-out records are stepped over.
    int32_t run_index = -1, run_length = 0, run_sum = 0;
    for (int32_t i = 0; i <= n; i++) {
        int32_t k = i < n ? order[i] : -1;
        if (k >= 0 && mask >> k & 1) continue;
        if (k >= 0 && run_length > 0 && index[k] == run_index) {
            run_length++;
            run_sum += rs.records[k].first_value + rs.records[k].second_value;
            continue;
        }
        if (run_length >= SERIES_RUN) score += run_sum;
        if (run_length >= SERIES_LONG_RUN) return score + SERIES_BONUS;
        run_length = 0;
        if (k >= 0 && data_word(state, rs.records[k].slot, DATA_SERIES) != 0) {
            run_index = index[k];
            run_length = 1;
            run_sum = rs.records[k].first_value + rs.records[k].second_value;
        }
    }
    return score;
}

int32_t cardgame_800A3D90(card_battle_state* state, int32_t side) {
    int32_t weakest = -1, lowest = 0;
    for (int32_t k = 0; k < record_count(state, side); k++) {
        if (!record_flag(state, side, k)) continue;
        int32_t score = card_eval_combo(state, side, 1 << k);
        if (weakest < 0 || score <= lowest) {
            weakest = k;
            lowest = score;
        }
    }
    for (int32_t k = 0; k < record_count(state, side); k++)
        if (k != weakest) record_flag(state, side, k) = 0;
    return weakest;
}

int32_t cardgame_800A3E9C(card_battle_state* state, int32_t side) {
    for (int32_t k = 0; k < record_count(state, side); k++) {
        if (!record_flag(state, side, k)) continue;
        choose(state, state->records[side].records[k].serial);
        return 1;
    }
    return 0;
}

int32_t cardgame_800A3F48(card_battle_state* state, int32_t side) { return unflag_unless_category(state, side, 3); }

int32_t cardgame_800A4078(card_battle_state* state, int32_t side) { return unflag_unless_category(state, side, 4); }

int32_t cardgame_800A41A8(const card_battle_state* state, int32_t side, int32_t place, int32_t value) {
    if (place < 0 || place >= CARD_RECORDS_PER_SIDE) return 0;
    return state->work.choice_flags[side * CARD_RECORDS_PER_SIDE + place] &&
           value >= state->records[side].records[place].second_value;
}

int32_t cardgame_800A41F8(card_battle_state* state, int32_t side, int32_t limit) {
    int32_t last = -1, kept = 0;
    for (int32_t k = 0; k < record_count(state, side); k++) {
        if (!record_flag(state, side, k)) continue;
        last = k;
        if (state->records[side].records[k].second_value > limit) record_flag(state, side, k) = 0;
        else kept = 1;
    }
    if (!kept && last >= 0) record_flag(state, side, last) = 1;
    return kept;
}

int32_t cardgame_800A4328(card_battle_state* state) {
    const card_battle_player& p = state->players[1];
    int32_t best = -1, lowest = 0;
    for (int32_t i = 0; i < hand_length(p); i++) {
        if (!state->work.choice_flags[i]) continue;
        int32_t key = card_computer_key(state, p.hand[i]);
        if (best < 0 || key < lowest) {
            best = i;
            lowest = key;
        }
    }
    if (best < 0) return 0;
    choose(state, p.hand[best]);
    return 1;
}

int32_t cardgame_800A4440(int32_t card_index) {
    int32_t k = card_index - STRENGTH_FIRST;
    return k >= 0 && k < STRENGTH_CARDS ? card_ai_strengths[k] : 0;
}

int32_t card_ai_counter_value(int32_t card_index) {
    switch (card_index) {
    case 2: return 15;
    case 3:
    case 40: return 30;
    case 12: return 50;
    case 15: return 20;
    case 58: return 10;
    default: return 0;
    }
}

int32_t card_ai_target(card_battle_state* state, card_screen*, int32_t card_index) {
    switch (card_index) {
    case 3:
    case 15:
    case 58:
    case 59:
        if (state->records[1].count == 0) return 0;
        choose(state, state->records[1].records[0].serial);
        return 1;
    case 7:
    case 9:
    case 26:
    case 55:
    case 57: return pick_weakest(state, 0);
    case 21:
    case 46:
        cardgame_800A41F8(state, 0, 30);
        return pick_weakest(state, 0);
    case 56:
        cardgame_800A41F8(state, 0, 10);
        return pick_weakest(state, 0);
    case 39: return cardgame_800A4328(state);
    case 40: return cardgame_800A3E9C(state, 1);
    default: return 1;
    }
}

int32_t card_ai_counter(card_battle_state* state, int32_t top_index, int32_t candidate_index, int32_t mode) {
    int32_t strength = cardgame_800A4440(mode == 0 ? candidate_index : top_index);
    int32_t cut = mode == 1 ? card_ai_counter_value(candidate_index) : 0;
    const card_stack_entry* top = card_top_entry(state);
    if (!top) return 0;
    switch (top->kind) {
    case 0: {
        // The place of the record the top card aims at, side 0's rows searched first.
        int32_t place = 0;
        bool found = false;
        for (int32_t side = 0; side < CARD_SIDES && !found; side++) {
            for (int32_t k = 0; k < record_count(state, side); k++) {
                if ((uint8_t)state->records[side].records[k].serial != top->chosen) continue;
                place = k;
                found = true;
                break;
            }
        }
        // The place is looked up on either side but read on the answering mode's side, which
        // may hold fewer records.
        int32_t side = mode == 0 ? 0 : 1;
        if (place >= record_count(state, side)) return 0;
        const card_play_record& r = state->records[side].records[place];
        if (!cardgame_800A41A8(state, side, place, strength)) return 0;
        if (mode == 1 && strength - cut >= r.second_value) return 0;
        choose(state, r.serial);
        return 1;
    }
    case 1:
        if (mode != 0) return 0;
        cardgame_800A41F8(state, 0, strength);
        return pick_weakest(state, 0);
    case 3:
        if (mode == 0) {
            cardgame_800A41F8(state, 0, strength);
            return pick_weakest(state, 0);
        }
        if (cardgame_800A41F8(state, 1, strength)) return 0;
        return cardgame_800A3E9C(state, 1);
    case 6:
        if (mode != 0) return 0;
        cardgame_800A41F8(state, 0, strength);
        cardgame_800A3D90(state, 0);
        return cardgame_800A3F48(state, 0);
    case 7:
        if (mode != 1) return 0;
        cardgame_800A3D90(state, 1);
        if (cardgame_800A41F8(state, 1, strength)) return 0;
        return cardgame_800A4078(state, 1);
    default: return 0;
    }
}

int32_t cardgame_800A4924(const card_battle_state* state, int32_t group) {
    const card_battle_player& p = state->players[1];
    int32_t n = hand_length(p);
    for (int32_t i = 0; i < n; i++)
        if (card_plan_group(state, p.hand[i]) == group) return i;
    return n;
}

// Changed from the console, which gave card_ai_counter the card slots of the top card and the
// candidate: its strengths are by card index, so it is given the card indices.
int32_t card_check_hand(card_battle_state* state, card_screen* screen) {
    card_battle_player& p = state->players[1];
    int32_t n = hand_length(p);
    for (int32_t i = 0; i < n; i++) state->work.marks[i] = 0;
    int8_t depth = state->choice.depth;
    if (depth < 0 || depth >= CARD_STACK_ENTRIES) return 0;
    if (depth == 0) {
        int32_t group = GROUP_SECOND;
        if (state->current_command == COMMAND_FIRST_CHOICE) {
            if (n == 0) return 0;
            group = GROUP_OPENING;
        } else if (card_eval_combo(state, 0, 0) < card_eval_combo(state, 1, 0) || state->remembered_count & 1) {
            return 0;
        }
        for (int32_t i = cardgame_800A4924(state, group); i < n; i++)
            if (card_plan_group(state, p.hand[i]) == group && plays(state, screen, i)) return mark(state, i);
        return 0;
    }
    const card_stack_entry& top = state->stack[depth - 1];
    int32_t top_index = card_slot_index(state, top.slot);
    if (in_counter_list(state, top_index)) {
        for (int32_t i = cardgame_800A4924(state, GROUP_COUNTERS); i < n; i++)
            if (plays(state, screen, i)) return mark(state, i);
    }
    int32_t top_type = card_slot_data_byte(state, top.slot, CARD_CLASS_BYTE);
    if (top_type != TYPE_COUNTERED && top_type != TYPE_COUNTERING) return 0;
    int32_t mode = top_type == TYPE_COUNTERED ? 0 : 1;
    int32_t wanted = mode == 0 ? TYPE_COUNTERING : TYPE_COUNTERED;
    for (int32_t i = cardgame_800A4924(state, GROUP_SECOND); i < n; i++) {
        int16_t slot = p.hand[i];
        int32_t group = card_plan_group(state, slot);
        if ((group != GROUP_SECOND && group != GROUP_COUNTERS) || !card_plan_flag(state, slot)) continue;
        if (card_slot_data_byte(state, slot, CARD_CLASS_BYTE) != wanted) continue;
        int32_t index = card_slot_index(state, slot);
        if (cardgame_80085FD0(state, &p, slot) &&
            card_code_usable(state, screen, card_table_field(index, CARD_FIELD_PLAY_CODE, 0)) &&
            card_ai_counter(state, top_index, index, mode))
            return mark(state, i);
    }
    return 0;
}
