// The card screens' rule of what a card's information panel shows.
#include "src/screens/card_info.h"

#include "src/main/draw_objects.h"

// Decides which numbers are cards, what data a card has and how its small numbers are laid out.
// card_facts_of fetches the record and picture class, and card_shows_numbers weighs them against
// the cards that show a description. The fetch goes through the shared current card object, which
// is put back afterwards.
bool card_is_number(int32_t number) { return number >= 1 && number <= CARD_INFO_LAST_CARD; }

card_facts card_facts_of(int32_t number) {
    if (!card_is_number(number)) return {nullptr, 0};
    // The picture calls take no card object and work on the current one. The earlier one is kept
    // here and restored before the local card goes out of scope.
    card_object* previous = card_module;
    card_object card;
    card_init(&card);
    card_select_picture(number);
    card_facts f = {card.picture, card_picture_class()};
    card_make_current(previous);
    return f;
}

bool card_shows_description(int32_t number) {
    return number == 69 || number == 112 || number == 155 || number == 198 || number == 241;
}

bool card_shows_numbers(int32_t number, const card_facts& facts) {
    return facts.record && facts.picture_class == 0 && !card_shows_description(number);
}

int32_t card_number_digits(int32_t value, int32_t tens_x, card_digit out[2]) {
    enum : int32_t { FRAME_DIGIT = 30, DIGIT_STEP = 7 };
    int32_t n = 0;
    // Each % 10 drops the hundreds. With tens_x = 10, 47 gives frame 34 at 10 and frame 37 at 17,
    // while 5 gives frame 35 at 17 alone.
    if (value / 10 % 10 != 0) out[n++] = {FRAME_DIGIT + value / 10 % 10, tens_x};
    out[n++] = {FRAME_DIGIT + value % 10, tens_x + DIGIT_STEP};
    return n;
}
