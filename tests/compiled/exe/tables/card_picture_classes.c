/* The class of each card picture class index.
   A placeholder: the test's disc builder plants the data over it. */
#include "card.h"

const int32_t card_picture_classes[CARD_CLASSES] = {0};
