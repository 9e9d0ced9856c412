/* The card picture record's class lookup. */
#include "card.h"

struct card_object *card_module PINNED(card_module);

int32_t card_picture_class(void) { return card_picture_classes[card_module->picture[3]]; }
