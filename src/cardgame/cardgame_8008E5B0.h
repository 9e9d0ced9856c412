// Taking the marked play records off both rows (action 76), and the places of the record rows on
// the screen.
#pragma once
#include <cstdint>

#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_8009DBE8.h"
#include "src/main/records.h"

// Place k of a side's record row (8.8 pixels): the row's first place by main_screen_pos, the
// places 41 px apart.
inline int32_t card_record_place_x(int32_t k) { return (int32_t)CARD_RECORD_X * CARD_POS_ONE + k * CARD_HAND_SPACING; }
inline int32_t card_record_place_y(int32_t side) {
    return card_record_rows[main_screen_pos ? 1 : 0][side & 1] * CARD_POS_ONE;
}

// What action 76 keeps from its first step to its third: per side the number of records taken
// off and the moves (k <- m) that close the gaps.
struct card_remove_work {
    uint8_t removed[CARD_SIDES];
    uint8_t move_count[CARD_SIDES];
    struct {
        uint8_t to, from;
    } moves[CARD_SIDES][CARD_RECORDS_PER_SIDE];
};
extern card_remove_work card_field_remove_work;
