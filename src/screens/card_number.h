// Whether a number is a card number, 1 to 314: one the collection counts and the card screens
// show. Deck entries and pack lists come from save data and the disc and may hold others.
#pragma once
#include <cstdint>

bool card_number_valid(int32_t number);
