// What the card screens show of a card in their information windows: the card's data record and
// picture class through a card object, and whether a card of class 0 shows its description in
// place of its two values. Not the windows themselves, which each screen keeps.
#pragma once
#include <cstdint>

enum : int32_t {
    CARD_INFO_FIRST = 1,
    CARD_INFO_LAST = 314,
    CARD_INFO_NAME_FILE = 22, // plus the language: the cards' names
    CARD_INFO_TEXT_FILE = 29, // plus the language: the cards' descriptions
};

struct card_info_facts {
    const uint8_t* record; // the card's data bytes; null: no card data for the number
    int32_t picture_class; // 0: a card with values, 1 and 2 the other classes
};

// Whether a number is a card number, 1 to 314.
bool card_info_is_card(int32_t number);
// The card's record and class; no record for a number that is no card number.
card_info_facts card_info_of(int32_t number);
// Whether a card shows its description: a class other than 0, or one of the five class-0 cards
// whose text stands in for their values.
bool card_info_shows_description(int32_t number, int32_t picture_class);
