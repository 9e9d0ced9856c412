// The card screens' rules on what a card's information shows.
#include "src/screens/card_info.h"

#include "src/main/draw_objects.h"

bool card_info_is_card(int32_t number) { return number >= CARD_INFO_FIRST && number <= CARD_INFO_LAST; }

card_info_facts card_info_of(int32_t number) {
    if (!card_info_is_card(number)) return {nullptr, 0};
    card_object* previous = card_module;
    card_object card;
    card_init(&card);
    card_select_picture(number);
    card_info_facts f = {card.picture, card_picture_class()};
    card_make_current(previous);
    return f;
}

bool card_info_shows_description(int32_t number, int32_t picture_class) {
    if (picture_class != 0) return true;
    return number == 69 || number == 112 || number == 155 || number == 198 || number == 241;
}
