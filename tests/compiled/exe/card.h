/* The card picture record's class lookup: the class of the selected picture's class index. */
#ifndef CARD_H
#define CARD_H
#include "console.h"

enum { CARD_CLASSES = 15 };

struct card_object {
    const uint8_t *picture; /* the selected card picture record; byte 3 its class index */
    int32_t image_x, image_y, palette_x, palette_y, slot_col, slot_row, palette_step, blend;
};

extern struct card_object *card_module PINNED(card_module);
extern const int32_t card_picture_classes[CARD_CLASSES];

int32_t card_picture_class(void);

#endif
