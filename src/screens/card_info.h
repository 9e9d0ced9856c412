// The card screens' card numbers, and what their information panels show of a card: its card
// data and picture class, and whether its two numbers or its description show. The deck
// editor's panels and the album's follow the same rule.
#pragma once
#include <cstdint>

enum : int32_t { CARD_INFO_LAST_CARD = 314 }; // the last card number the card screens cover

// Whether a number (a deck entry, an owned count's or an album mark's index) is a card number,
// 1 to 314.
bool card_is_number(int32_t number);

struct card_facts {
    const uint8_t* record; // null: no card data for the number
    int32_t picture_class;
};

// The card data and picture class of a card number; a number outside 1 to 314 has no card data.
card_facts card_facts_of(int32_t number);
// Class-0 cards that show their description in place of bytes 1 and 2.
bool card_shows_description(int32_t number);
// Whether the panel shows bytes 1 and 2: a class-0 card with card data that is not one of those.
bool card_shows_numbers(int32_t number, const card_facts& facts);

// A card's small number (0 to 99) as the card screens' sheets draw it: digit d is frame 30 + d,
// the tens at tens_x and the units 7 pixels further; a tens digit of 0 is left out. The digits
// go to out; their count is returned.
struct card_digit {
    int32_t frame, x;
};
int32_t card_number_digits(int32_t value, int32_t tens_x, card_digit out[2]);
